#include "ltc_frame_bits.h"

namespace orvane {

namespace {

void Put(std::array<bool, 80>& bits, int at, int width, int value) {
    for (int i = 0; i < width; ++i) {
        bits[static_cast<std::size_t>(at + i)] = ((value >> i) & 1) != 0;
    }
}

// SMPTE 309M's time-zone codes: whole hours west and east, then the half hours; the codes read
// as two decimal digits in the two groups.
struct Zone {
    int minutes;
    int code;
};
constexpr Zone kZones[] = {
    {0, 0x00},    {-60, 0x01},  {-120, 0x02}, {-180, 0x03}, {-240, 0x04}, {-300, 0x05},
    {-360, 0x06}, {-420, 0x07}, {-480, 0x08}, {-540, 0x09}, {-600, 0x10}, {-660, 0x11},
    {-720, 0x12}, {780, 0x13},  {720, 0x14},  {660, 0x15},  {600, 0x16},  {540, 0x17},
    {480, 0x18},  {420, 0x19},  {360, 0x20},  {300, 0x21},  {240, 0x22},  {180, 0x23},
    {120, 0x24},  {60, 0x25},   {30, 0x0A},   {-90, 0x0B},  {-150, 0x0C}, {-210, 0x0D},
    {-270, 0x0E}, {-330, 0x0F}, {-390, 0x1A}, {-450, 0x1B}, {-510, 0x1C}, {-570, 0x1D},
    {-630, 0x1E}, {-690, 0x1F}, {690, 0x2A},  {630, 0x2B},  {570, 0x2C},  {510, 0x2D},
    {450, 0x2E},  {390, 0x2F},  {330, 0x3A},  {270, 0x3B},  {210, 0x3C},  {150, 0x3D},
    {90, 0x3E},   {765, 0x32},
};
constexpr int kUserDefinedZone = 0x38;

}  // namespace

std::array<bool, 80> FrameBits(const FrameContent& c, FrameRate rate) {
    std::array<bool, 80> bits{};
    const Timecode& t = c.time;
    Put(bits, 0, 4, t.frames % 10);
    Put(bits, 8, 2, t.frames / 10);
    bits[10] = t.dropFrame;
    bits[11] = c.colorFrame;
    Put(bits, 16, 4, t.seconds % 10);
    Put(bits, 24, 3, t.seconds / 10);
    Put(bits, 32, 4, t.minutes % 10);
    Put(bits, 40, 3, t.minutes / 10);
    Put(bits, 48, 4, t.hours % 10);
    Put(bits, 56, 2, t.hours / 10);
    for (int g = 0; g < 8; ++g) {
        Put(bits, 4 + 8 * g, 4, c.userBits[static_cast<std::size_t>(g)]);
    }
    // At 25 fps BGF0 is bit 27, BGF2 bit 43 and the polarity bit 59; else 43, 59 and 27.
    const bool pal = rate == FrameRate::k25;
    bits[pal ? 27 : 43] = c.bgf0;
    bits[58] = c.bgf1;
    bits[pal ? 43 : 59] = c.bgf2;
    // The sync word, 0011 1111 1111 1101 from bit 64 on.
    for (int i = 0; i < 16; ++i) {
        bits[static_cast<std::size_t>(64 + i)] = i >= 2 && i != 14;
    }
    int zeros = 0;
    for (const bool b : bits) {
        zeros += b ? 0 : 1;
    }
    const std::size_t polarity = pal ? 59 : 27;
    if (zeros % 2 != 0) {
        bits[polarity] = true;  // one zero fewer
    }
    return bits;
}

std::array<int, 8> DateUserBits(int year, int month, int day, int zoneMinutes) {
    int code = kUserDefinedZone;
    for (const Zone& z : kZones) {
        if (z.minutes == zoneMinutes) {
            code = z.code;
            break;
        }
    }
    const int yy = ((year % 100) + 100) % 100;
    return {day % 10, day / 10, month % 10, month / 10, yy % 10, yy / 10, code & 0xF, code >> 4};
}

}  // namespace orvane
