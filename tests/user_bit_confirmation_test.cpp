// Confirmation of user bits, fed the frames shown one by one.
#include "user_bit_confirmation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::test {
namespace {

// A shown frame's user bits, the bits of a held jump it confirms, and whether the slicer doubted a
// bit of it.
struct ShownBits {
    std::uint32_t bits;
    std::optional<std::uint32_t> jump;
    bool doubtful = false;
};

// One letter per outcome: L listed, A listed after the frames that waited, W waits, U not listed
// (bits taken as they come, in a doubted frame); a lower-case letter when the bits are not shown,
// '?' before it when the confirmed jump's bits are not all confirmed, '+' when the frames waiting
// go before it unconfirmed, and the groups not confirmed after it in hex ("L:01"), those of the
// jump it confirmed after '^'.
std::string BitOutcomes(const std::vector<ShownBits>& in, std::int64_t* dropped = nullptr) {
    UserBitConfirmation u;
    std::string out;
    for (const ShownBits& f : in) {
        const UserBitConfirmation::Outcome o = u.OnShownFrame(f.bits, f.jump, f.doubtful);
        out += o.jumpBitsUnconfirmed ? "?" : "";
        out += o.releaseWaiting ? "+" : "";
        // In the order of Outcome::Kind.
        const char letter = "LAWU"[o.kind];
        out += o.showBits ? letter : static_cast<char>(letter + ('a' - 'A'));
        if (o.unconfirmed != 0) {
            char groups[8];
            std::snprintf(groups, sizeof groups, ":%02X", o.unconfirmed);
            out += groups;
        }
        if (o.jumpGroupsUnconfirmed != 0) {
            char groups[8];
            std::snprintf(groups, sizeof groups, "^%02X", o.jumpGroupsUnconfirmed);
            out += groups;
        }
    }
    if (dropped != nullptr) {
        *dropped = u.Dropped();
    }
    return out;
}

TEST(UserBitConfirmation, ListsBitsOnceTheyRepeat) {
    using In = std::vector<ShownBits>;
    const std::nullopt_t none = std::nullopt;
    constexpr bool doubted = true;
    struct Case {
        const char* name;
        In frames;
        const char* outcomes;
        std::int64_t dropped;
    };
    const Case cases[] = {
        {"the first bits show at once and are listed when the next frame has them",
         {{7, none}, {7, none}, {7, none}},
         "WAL",
         0},
        {"a one-off hit waits and goes unconfirmed; a change needs three frames, all listed",
         {{7, none}, {7, none}, {9, none}, {7, none}, {5, none}, {5, none}, {5, none}},
         "WAw+LwwA",
         0},
        {"bits counting with every frame are taken from the seventh frame on, the first six "
         "listed unconfirmed",
         {{1, none}, {2, none}, {3, none}, {4, none}, {5, none}, {6, none}, {7, none}, {8, none}},
         "W+w+w+w+w+w+LL",
         0},
        {"taken as they come, a group is confirmed where it stays or counts on",
         {{1, none},
          {2, none},
          {3, none},
          {4, none},
          {5, none},
          {6, none},
          {0x18, none},
          {0x19, none},
          {0x20, none},
          {0x35, none},
          {0xF0, none},
          {0x01, none}},
         "W+w+w+w+w+w+L:01LLL:01L:02L",
         0},
        {"taken as they come, a confirmed jump's groups that this frame does not follow are "
         "unconfirmed",
         {{1, none},
          {2, none},
          {3, none},
          {4, none},
          {5, none},
          {6, none},
          {7, none},
          {0x09, 0x28}},
         "W+w+w+w+w+w+LL:01^02",
         0},
        {"a jump confirmed with other bits than this frame's is listed, its bits unconfirmed",
         {{7, none}, {7, none}, {7, 9}},
         "WA?L",
         0},
        {"a jump bringing new bits twice: the jump goes with the new groups unconfirmed, the "
         "frame after it waits for a third",
         {{7, none}, {7, none}, {9, 9}, {9, none}},
         "WA?wA",
         0},
        {"bits taken as they come are not listed from a doubted frame, unless they are listed",
         {{1, none},
          {2, none},
          {3, none},
          {4, none},
          {5, none},
          {6, none},
          {7, none},
          {8, none, doubted},
          {9, none},
          {9, none, doubted}},
         "W+w+w+w+w+w+LuLL:01",
         1},
        {"taken as they come, a group that counted on in the two frames before and stays is "
         "unconfirmed (the next value misread as the last), then the bits stop changing",
         {{0x1, none},
          {0x2, none},
          {0x3, none},
          {0x4, none},
          {0x5, none},
          {0x6, none},
          {0x7, none},
          {0x8, none},
          {0x8, none},
          {0x8, none},
          {0x8, none}},
         "W+w+w+w+w+w+LLL:01LL",
         0},
        {"checked bits are listed from a doubted frame as from any",
         {{7, none}, {7, none, doubted}, {7, none, doubted}},
         "WAL",
         0},
    };
    for (const Case& c : cases) {
        std::int64_t dropped = -1;
        EXPECT_EQ(BitOutcomes(c.frames, &dropped), c.outcomes) << c.name;
        EXPECT_EQ(dropped, c.dropped) << c.name;
    }
}

}  // namespace
}  // namespace orvane::test
