/*
 * Builds the messages as fixed-size arrays from the values passed in, keeping no state and sending
 * nothing itself. The caller works out the rate code or type first and hands it to the builder,
 * which packs it beside the time.
 */
#include "timecode_messages.h"

namespace orvane {

int MtcRateCode(FrameRate rate, bool dropFrame) {
    switch (rate) {
        case FrameRate::k23_976:
        case FrameRate::k24:
            return 0;
        case FrameRate::k25:
            return 1;
        case FrameRate::k29_97:
        case FrameRate::k30:
            // The drop-frame flag counts only here: at 24 or 25 it is ignored.
            return dropFrame ? 2 : 3;
    }
    return 3;
}

std::array<std::array<std::uint8_t, 2>, 8> QuarterFrames(const Timecode& time, int rateCode,
                                                         bool forward) {
    // Pieces 0..7: frames low and high nibble, seconds, minutes, then hours low nibble and
    // (rate code << 1 | hours bit 4).
    const int values[4] = {time.frames, time.seconds, time.minutes, time.hours};
    std::array<std::array<std::uint8_t, 2>, 8> out{};
    for (int k = 0; k < 8; ++k) {
        const int piece = forward ? k : 7 - k;
        // Two pieces share a field, low nibble first: minutes 37 (0x25) give piece 4 the nibble 5
        // and piece 5 the nibble 2, so the data bytes are 0x45 and 0x52.
        const int v = values[piece / 2];
        int nibble = piece % 2 == 0 ? v & 15 : (v >> 4) & 15;
        // The last piece has room for the rate code because hours need only one high bit: hours 23
        // at rate code 3 give 3 << 1 | 1 = 7, the byte 0x77.
        if (piece == 7) {
            nibble = ((rateCode & 3) << 1) | ((time.hours >> 4) & 1);
        }
        out[static_cast<std::size_t>(k)] = {0xF1, static_cast<std::uint8_t>(piece << 4 | nibble)};
    }
    return out;
}

std::array<std::uint8_t, 10> FullFrame(const Timecode& time, int rateCode) {
    // The masks keep each data byte below 0x80, as MIDI requires inside a system exclusive
    // message. Hours 10 at rate code 1 give 1 << 5 | 10 = 0x2A.
    return {0xF0,
            0x7F,
            0x7F,
            0x01,
            0x01,
            static_cast<std::uint8_t>(((rateCode & 3) << 5) | (time.hours & 31)),
            static_cast<std::uint8_t>(time.minutes & 63),
            static_cast<std::uint8_t>(time.seconds & 63),
            static_cast<std::uint8_t>(time.frames & 31),
            0xF7};
}

// Art-Net numbers the four kinds as MTC does.
int ArtNetType(FrameRate rate, bool dropFrame) {
    return MtcRateCode(rate, dropFrame);
}

std::array<std::uint8_t, 19> ArtTimeCode(const Timecode& time, int type) {
    return {'A',
            'r',
            't',
            '-',
            'N',
            'e',
            't',
            0,
            0x00,
            0x97,  // OpCode 0x9700, low byte first
            0,
            14,  // protocol version 14, high byte first
            0,   // filler
            0,   // stream id
            static_cast<std::uint8_t>(time.frames),
            static_cast<std::uint8_t>(time.seconds),
            static_cast<std::uint8_t>(time.minutes),
            static_cast<std::uint8_t>(time.hours),
            static_cast<std::uint8_t>(type)};
}

}  // namespace orvane
