#include "file_decoder.h"

#include <sndfile.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/stat.h>

namespace orvane {

void ConvertToUnsigned8(const std::int16_t* in, std::size_t frames, int channels, int channel,
                        std::uint8_t* out) {
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i) {
            out[i] = static_cast<std::uint8_t>((in[i] >> 8) + 128);
        }
        return;
    }
    for (std::size_t i = 0; i < frames; ++i) {
        out[i] = static_cast<std::uint8_t>(
            (in[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] >> 8) +
            128);
    }
}

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

std::string OpenError(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a directory";
    }
    const std::string reason = sf_strerror(nullptr);
    if (reason.find("unknown format") != std::string::npos ||
        reason.find("Format not recognised") != std::string::npos) {
        return "not an audio file libsndfile can read (" + reason + ")";
    }
    return reason;
}

}  // namespace

FileDecodeResult DecodeFile(const std::string& path, int channel, FrameListener& listener) {
    FileDecodeResult result;
    SF_INFO info{};
    SndfileHandle file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        result.error = OpenError(path);
        return result;
    }
    if (channel < 1 || channel > info.channels) {
        result.error = "no channel " + std::to_string(channel) + " (the file has " +
                       std::to_string(info.channels) +
                       (info.channels == 1 ? " channel)" : " channels)");
        return result;
    }
    if (info.samplerate < 3200) {
        result.error =
            "sampling rate " + std::to_string(info.samplerate) + " Hz is too low for LTC";
        return result;
    }
    // Float and wide integer input go through 16 bits, clipped rather than wrapped.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

    SilentHost silent;
    SystemClock clock;
    LtcDecoder decoder({silent, silent, silent, clock});
    struct Counter final : FrameListener {
        FrameListener& next;
        std::int64_t frames = 0;
        explicit Counter(FrameListener& n) : next(n) {}
        void OnFrame(const DecodedTimecode& tc, std::int64_t start, std::int64_t end) override {
            ++frames;
            next.OnFrame(tc, start, end);
        }
    } counter(listener);
    decoder.SetFrameListener(&counter);
    CaptureFeeder feeder(decoder, info.samplerate);

    // Large blocks keep libsndfile's per-call cost out of the way.
    constexpr std::size_t kBlockFrames = 1 << 16;
    std::vector<std::int16_t> block(kBlockFrames * static_cast<std::size_t>(info.channels));
    std::vector<std::uint8_t> samples(kBlockFrames);
    for (;;) {
        const sf_count_t got =
            sf_readf_short(file.get(), block.data(), static_cast<sf_count_t>(kBlockFrames));
        if (got <= 0) {
            break;
        }
        const auto frames = static_cast<std::size_t>(got);
        ConvertToUnsigned8(block.data(), frames, info.channels, channel - 1, samples.data());
        feeder.Feed(samples.data(), frames);
        result.samples += got;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
        result.error = std::string("read error: ") + sf_strerror(file.get());
        return result;
    }
    feeder.Finish();

    result.ok = true;
    result.samplingRate = info.samplerate;
    result.frames = counter.frames;
    result.rateText = decoder.Texts().rate;
    result.threshold = decoder.Slicer().Threshold();
    return result;
}

}  // namespace orvane
