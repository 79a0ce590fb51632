// Hand-built 80-bit LTC frames, for the tests that feed bits or runs of them.
#pragma once

#include <array>

namespace orvane::test {

struct FrameFields {
    int hours = 10, minutes = 59, seconds = 58, frames = 1;
    std::array<int, 8> user{1, 2, 3, 4, 5, 6, 7, 8};
    int dropFrame = 0, colorFrame = 0, bit27 = 0, bit43 = 0, bit58 = 0, bit59 = 0;
    int frameUnitsOverride = -1;  // a raw units nibble, for out-of-range BCD
};

using Bits = std::array<int, 80>;

// The SMPTE 12M layout, every field least significant bit first.
inline Bits FrameBits(const FrameFields& f) {
    Bits b{};
    auto put = [&b](int first, int width, int value) {
        for (int i = 0; i < width; ++i) {
            b[static_cast<std::size_t>(first + i)] = (value >> i) & 1;
        }
    };
    put(0, 4, f.frameUnitsOverride >= 0 ? f.frameUnitsOverride : f.frames % 10);
    put(8, 2, f.frames / 10);
    put(10, 1, f.dropFrame);
    put(11, 1, f.colorFrame);
    put(16, 4, f.seconds % 10);
    put(24, 3, f.seconds / 10);
    put(27, 1, f.bit27);
    put(32, 4, f.minutes % 10);
    put(40, 3, f.minutes / 10);
    put(43, 1, f.bit43);
    put(48, 4, f.hours % 10);
    put(56, 2, f.hours / 10);
    put(58, 1, f.bit58);
    put(59, 1, f.bit59);
    const int userAt[8] = {4, 12, 20, 28, 36, 44, 52, 60};
    for (int g = 0; g < 8; ++g) {
        put(userAt[g], 4, f.user[static_cast<std::size_t>(g)]);
    }
    put(64, 16, 0xBFFC);  // 0, 0, twelve ones, 0, 1 from bit 64 on
    return b;
}

// The frame with its polarity-correction bit (27, or 59 at 25 fps) set so that its 80 bits
// hold an even number of ones, as a generator that keeps the parity sends it.
inline Bits WithParity(Bits b, int correctionBit) {
    b[static_cast<std::size_t>(correctionBit)] = 0;
    int ones = 0;
    for (const int bit : b) {
        ones += bit;
    }
    b[static_cast<std::size_t>(correctionBit)] = ones % 2;
    return b;
}

}  // namespace orvane::test
