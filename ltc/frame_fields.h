// The 64 data bits of an LTC frame: where each field lies and what it fills.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

struct DecodedTimecode;

enum class FrameField : std::uint8_t {
    // The time's digits first: FrameFieldWriter keeps them by these values.
    kFrameUnits,
    kFrameTens,
    kSecondUnits,
    kSecondTens,
    kMinuteUnits,
    kMinuteTens,
    kHourUnits,
    kHourTens,
    kDropFrame,
    kColorFrame,
    kBit27,
    kBit43,
    kBit58,
    kBit59,
    kUserBits1,  // groups 1..8 follow in order
    kUserBits2,
    kUserBits3,
    kUserBits4,
    kUserBits5,
    kUserBits6,
    kUserBits7,
    kUserBits8,
};

struct FrameFieldSpan {
    int first;  // frame bit of the least significant bit
    int width;
    FrameField field;
};

// Every field is sent least significant bit first.
inline constexpr std::array<FrameFieldSpan, 22> kFrameFields{{
    {0, 4, FrameField::kFrameUnits},   {4, 4, FrameField::kUserBits1},
    {8, 2, FrameField::kFrameTens},    {10, 1, FrameField::kDropFrame},
    {11, 1, FrameField::kColorFrame},  {12, 4, FrameField::kUserBits2},
    {16, 4, FrameField::kSecondUnits}, {20, 4, FrameField::kUserBits3},
    {24, 3, FrameField::kSecondTens},  {27, 1, FrameField::kBit27},
    {28, 4, FrameField::kUserBits4},   {32, 4, FrameField::kMinuteUnits},
    {36, 4, FrameField::kUserBits5},   {40, 3, FrameField::kMinuteTens},
    {43, 1, FrameField::kBit43},       {44, 4, FrameField::kUserBits6},
    {48, 4, FrameField::kHourUnits},   {52, 4, FrameField::kUserBits7},
    {56, 2, FrameField::kHourTens},    {58, 1, FrameField::kBit58},
    {59, 1, FrameField::kBit59},       {60, 4, FrameField::kUserBits8},
}};

// The field completed by a frame bit, as an index into kFrameFields, or -1: in forward play a
// field is complete at its most significant bit, in reverse play at its least significant.
struct FieldEnds {
    std::array<std::int8_t, 64> forward{};
    std::array<std::int8_t, 64> reverse{};
};

inline constexpr FieldEnds kFieldEnds = [] {
    FieldEnds ends;
    ends.forward.fill(-1);
    ends.reverse.fill(-1);
    for (std::size_t i = 0; i < kFrameFields.size(); ++i) {
        const FrameFieldSpan& f = kFrameFields[i];
        ends.forward[static_cast<std::size_t>(f.first + f.width - 1)] = static_cast<std::int8_t>(i);
        ends.reverse[static_cast<std::size_t>(f.first)] = static_cast<std::int8_t>(i);
    }
    return ends;
}();

// Stores a field's value in the frame. Digits are kept as units and tens until the frame's time
// is read (`ComposeTime`), so either may arrive first.
class FrameFieldWriter {
  public:
    void Write(FrameField field, int value, DecodedTimecode& tc);
    // Fills hours, minutes, seconds and frames from the digits written; false when a units digit
    // is above 9.
    bool ComposeTime(DecodedTimecode& tc) const;

  private:
    std::array<int, 8> digits_{};  // units and tens of frames, seconds, minutes, hours
};

}  // namespace orvane
