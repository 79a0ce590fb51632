// The tests' reader of generated LTC, libltc's decoder over a WAV file's first channel: a line
// a frame, "HH:MM:SS:FF UUUUUUUU D F|R ZEROS YY-MM-DD ZONE" (user bits group 8 leftmost, the
// drop-frame flag, the direction, the frame's count of zero bits, libltc's reading of a date).
//   libltc-read FILE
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
    std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
    std::vector<float> mono(4096);
    LTCDecoder* decoder = ltc_decoder_create(info.samplerate / 25, 256);
    LTCFrameExt frame;
    ltc_off_t at = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), 4096)) > 0;) {
        for (sf_count_t i = 0; i < got; ++i) {
            mono[static_cast<std::size_t>(i)] = block[static_cast<std::size_t>(i * info.channels)];
        }
        ltc_decoder_write_float(decoder, mono.data(), static_cast<size_t>(got), at);
        at += got;
        while (ltc_decoder_read(decoder, &frame) > 0) {
            SMPTETimecode tc;
            ltc_frame_to_time(&tc, &frame.ltc, LTC_USE_DATE);
            const auto* bytes = reinterpret_cast<const unsigned char*>(&frame.ltc);
            int zeros = 0;
            for (int b = 0; b < 80; ++b) {
                zeros += ((bytes[b / 8] >> (b % 8)) & 1) == 0;
            }
            const LTCFrame& f = frame.ltc;
            std::printf("%02d:%02d:%02d%c%02d %X%X%X%X%X%X%X%X %d %c %d %02d-%02d-%02d %s\n",
                        tc.hours, tc.mins, tc.secs, f.dfbit ? ';' : ':', tc.frame, f.user8, f.user7,
                        f.user6, f.user5, f.user4, f.user3, f.user2, f.user1, f.dfbit,
                        frame.reverse ? 'R' : 'F', zeros, tc.years, tc.months, tc.days,
                        tc.timezone);
        }
    }
    ltc_decoder_free(decoder);
    sf_close(file);
    return 0;
}
