// orvane-generate: SMPTE 12M linear timecode made by Orvane's own encoder, written to a WAV file
// (here) or played on an audio output (by orvane-generate-live, which this runs in its place, so
// that writing a file does not pay for loading Qt).
#include "exec_sibling.h"
#include "frame_sequence.h"
#include "generate_options.h"
#include "ltc_waveform.h"
#include "replacement_file.h"

#include <sndfile.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    orvane::GenerateOptions o;
    if (const int done = orvane::ParseGenerateOptions(argc, argv, o); done >= 0) {
        return done;
    }
    if (o.Live()) {
        return orvane::ExecSibling("orvane-generate-live", argv, orvane::kGenerateProgram,
                                   "live output");
    }
    timeval now{};
    gettimeofday(&now, nullptr);
    std::string error;
    std::optional<orvane::FrameSequence> sequence =
        orvane::MakeSequence(o, now.tv_sec, static_cast<int>(now.tv_usec), error);
    if (!sequence) {
        return orvane::GenerateUsageError(error);
    }
    const int format = SF_FORMAT_WAV | (o.format == "s24"   ? SF_FORMAT_PCM_24
                                        : o.format == "f32" ? SF_FORMAT_FLOAT
                                                            : SF_FORMAT_PCM_16);
    orvane::ReplacementFile file(o.out, "");
    if (!file.Ok()) {
        std::fprintf(stderr, "%s: %s: %s\n", orvane::kGenerateProgram, o.out.c_str(),
                     file.Error().c_str());
        return 2;
    }
    SF_INFO info{};
    info.samplerate = o.rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* wav = sf_open(file.TemporaryPath().c_str(), SFM_WRITE, &info);
    if (wav == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", orvane::kGenerateProgram, o.out.c_str(),
                     sf_strerror(nullptr));
        return 2;
    }
    orvane::LtcWaveform waveform = o.Waveform(o.rate);
    std::vector<float> samples;
    bool ok = true;
    const auto write = [&] {
        ok = ok && sf_writef_float(wav, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                       static_cast<sf_count_t>(samples.size());
        samples.clear();
    };
    for (long long k = 0, n = o.FrameCount(); k < n && ok; ++k) {
        waveform.AddFrame(sequence->Next(), o.reverse, samples);
        if (samples.size() >= 1 << 16) {
            write();
        }
    }
    waveform.Finish(samples);
    write();
    ok = sf_close(wav) == 0 && ok;
    if (!ok || !file.Commit()) {
        std::fprintf(stderr, "%s: %s: cannot write it%s%s\n", orvane::kGenerateProgram,
                     o.out.c_str(), file.Error().empty() ? "" : ": ", file.Error().c_str());
        return 2;
    }
    return 0;
}
