// A file decoder built on libltc, as the yardstick for orvane-decode's wall time: it reads a
// sound file's first channel with libsndfile in the same block size and prints each frame.
#include <ltc.h>
#include <sndfile.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 2;
    }
    const int channels = info.channels;
    const sf_count_t blockFrames = 65536 / channels;
    std::vector<short> block(static_cast<std::size_t>(blockFrames * channels));
    std::vector<short> mono(static_cast<std::size_t>(blockFrames));
    // The queue holds every frame one read can finish (34 at 48000 Hz and 25 fps in 65536
    // samples; a full one drops the rest), with room for 30 fps and slow playback.
    const int queue = static_cast<int>(blockFrames / (info.samplerate / 60 + 1)) + 32;
    LTCDecoder* decoder = ltc_decoder_create(info.samplerate / 25, queue);
    LTCFrameExt frame;
    SMPTETimecode tc;
    long frames = 0;
    ltc_off_t at = 0;
    for (;;) {
        const sf_count_t got = sf_readf_short(file, block.data(), blockFrames);
        if (got <= 0) {
            break;
        }
        for (sf_count_t i = 0; i < got; ++i) {
            mono[static_cast<std::size_t>(i)] = block[static_cast<std::size_t>(i * channels)];
        }
        ltc_decoder_write_s16(decoder, mono.data(), static_cast<size_t>(got), at);
        at += got;
        while (ltc_decoder_read(decoder, &frame) > 0) {
            ltc_frame_to_time(&tc, &frame.ltc, 0);
            std::printf("%02d:%02d:%02d:%02d %lld %lld\n", tc.hours, tc.mins, tc.secs, tc.frame,
                        static_cast<long long>(frame.off_start),
                        static_cast<long long>(frame.off_end));
            ++frames;
        }
    }
    std::fprintf(stderr, "%ld frames\n", frames);
    ltc_decoder_free(decoder);
    sf_close(file);
    return 0;
}
