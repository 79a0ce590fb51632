// make-ltc-wav: writes a 16-bit mono WAV (or FLAC, by the name's ending) of LTC made by
// libltc's encoder.
//   make-ltc-wav OUT.wav RATE FPS SECONDS [df] [reverse] [stereo] [float|double|pcm24]
// With stereo the LTC is on channel 2 and channel 1 is silent. float, double and pcm24 store the
// same 16-bit signal as 32-bit float (s / 32768), 64-bit double or 24-bit integers.
// FPS is 23.976, 24, 25, 29.97 or 30.
#include "ltc_signal.h"

#include <sndfile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(
            stderr,
            "usage: %s OUT.wav RATE FPS SECONDS [df] [reverse] [stereo] "
            "[channels=N:C,C...] [lead=SECONDS] [bext=SAMPLES] [ixml=TEXT]\n"
            "       [start=HH:MM:SS:FF] [volume=DB] [userbits=HEX8] [silence=FROM:SECONDS]\n",
            argv[0]);
        return 2;
    }
    orvane::test::SignalSpec spec;
    // Channels of the file, and those (from 1) that carry the LTC; the others are silent.
    std::size_t channels = 1;
    std::vector<std::size_t> carriers{1};
    std::string ixml;       // an iXML chunk with this text
    bool withBext = false;  // a Broadcast Wave bext chunk with this TimeReference
    unsigned long long timeReference = 0;
    int sampleFormat = SF_FORMAT_PCM_16;
    double lead = 0;                             // seconds of digital silence before the LTC
    double silenceFrom = 0, silenceSeconds = 0;  // a gap in the signal
    spec.samplingRate = std::atoi(argv[2]);
    const double fps = std::atof(argv[3]);
    spec.fps = fps == 23.976 ? 24000.0 / 1001 : fps == 29.97 ? 30000.0 / 1001 : fps;
    spec.frames = static_cast<int>(spec.fps * std::atof(argv[4]));
    for (int i = 5; i < argc; ++i) {
        spec.dropFrame |= std::strcmp(argv[i], "df") == 0;
        spec.reverse |= std::strcmp(argv[i], "reverse") == 0;
        if (std::strcmp(argv[i], "stereo") == 0) {
            channels = 2;
            carriers = {2};
        }
        if (std::strncmp(argv[i], "ixml=", 5) == 0) {
            ixml = argv[i] + 5;  // the chunk's text as given
        }
        if (std::strncmp(argv[i], "start=", 6) == 0) {
            std::sscanf(argv[i] + 6, "%d:%d:%d:%d", &spec.start.hours, &spec.start.minutes,
                        &spec.start.seconds, &spec.start.frames);
        }
        if (std::strncmp(argv[i], "volume=", 7) == 0) {
            spec.volumeDb = std::atof(argv[i] + 7);
        }
        if (std::strncmp(argv[i], "userbits=", 9) == 0) {
            // Eight hexadecimal digits, group 8 leftmost, as the decoder prints them.
            for (std::size_t g = 0; g < 8 && argv[i][9 + g] != '\0'; ++g) {
                const char digit[2] = {argv[i][9 + g], '\0'};
                spec.userBits[7 - g] = static_cast<int>(std::strtol(digit, nullptr, 16));
            }
        }
        if (std::strncmp(argv[i], "silence=", 8) == 0) {
            // FROM:SECONDS: the signal silenced there, the timecode running on (a gap).
            std::sscanf(argv[i] + 8, "%lf:%lf", &silenceFrom, &silenceSeconds);
        }
        if (std::strncmp(argv[i], "lead=", 5) == 0) {
            lead = std::atof(argv[i] + 5);
        }
        if (std::strncmp(argv[i], "bext=", 5) == 0) {
            timeReference = std::strtoull(argv[i] + 5, nullptr, 10);
            withBext = true;
        }
        if (std::strncmp(argv[i], "channels=", 9) == 0) {
            char* rest = nullptr;
            channels = std::strtoul(argv[i] + 9, &rest, 10);
            carriers.clear();
            while (*rest == ':' || *rest == ',') {
                carriers.push_back(std::strtoul(rest + 1, &rest, 10));
            }
        }
        sampleFormat = std::strcmp(argv[i], "float") == 0    ? SF_FORMAT_FLOAT
                       : std::strcmp(argv[i], "double") == 0 ? SF_FORMAT_DOUBLE
                       : std::strcmp(argv[i], "pcm24") == 0  ? SF_FORMAT_PCM_24
                                                             : sampleFormat;
    }
    orvane::test::Signal signal = orvane::test::MakeLtcSignal(spec);
    const auto gapFrom = static_cast<std::size_t>(silenceFrom * spec.samplingRate);
    const auto gapEnd =
        std::min(signal.samples.size(),
                 gapFrom + static_cast<std::size_t>(silenceSeconds * spec.samplingRate));
    for (std::size_t k = gapFrom; k < gapEnd; ++k) {
        signal.samples[k] = 128;
    }
    // Silence is 128 in the generator's 8-bit samples.
    signal.samples.insert(signal.samples.begin(),
                          static_cast<std::size_t>(lead * spec.samplingRate), 128);

    SF_INFO info{};
    info.samplerate = spec.samplingRate;
    info.channels = static_cast<int>(channels);
    const std::string path = argv[1];
    const bool flac = path.size() > 5 && path.substr(path.size() - 5) == ".flac";
    info.format = (flac ? SF_FORMAT_FLAC : SF_FORMAT_WAV) | sampleFormat;
    SNDFILE* out = sf_open(argv[1], SFM_WRITE, &info);
    if (out == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 2;
    }
    if (withBext) {
        SF_BROADCAST_INFO bext{};
        bext.time_reference_low = static_cast<std::uint32_t>(timeReference & 0xFFFFFFFFu);
        bext.time_reference_high = static_cast<std::uint32_t>(timeReference >> 32);
        sf_command(out, SFC_SET_BROADCAST_INFO, &bext, sizeof bext);
    }
    SF_CHUNK_INFO chunk{};
    if (!ixml.empty()) {
        std::snprintf(chunk.id, sizeof chunk.id, "iXML");
        chunk.id_size = 4;
        chunk.datalen = static_cast<unsigned>(ixml.size());
        chunk.data = ixml.data();
        sf_set_chunk(out, &chunk);
    }
    std::vector<short> pcm(signal.samples.size() * channels, 0);
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        for (const std::size_t c : carriers) {
            pcm[i * channels + c - 1] = static_cast<short>((signal.samples[i] - 128) * 256);
        }
    }
    if (sampleFormat == SF_FORMAT_PCM_16) {
        sf_writef_short(out, pcm.data(), static_cast<sf_count_t>(signal.samples.size()));
    } else {
        // Written as double so that no conversion of libsndfile's touches the values.
        std::vector<double> wide(pcm.size());
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            wide[i] = pcm[i] / 32768.0;
        }
        sf_writef_double(out, wide.data(), static_cast<sf_count_t>(signal.samples.size()));
    }
    sf_close(out);
    return 0;
}
