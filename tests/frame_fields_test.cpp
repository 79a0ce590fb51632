// The table of a frame's fields.
#include "frame_fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::test {
namespace {

// The table's fields cover the 64 data bits once each, and each completes at one bit per
// direction.
TEST(FrameFields, CoverTheDataBitsOnce) {
    std::vector<int> owner(64, 0);
    for (const FrameFieldSpan& f : kFrameFields) {
        for (int b = f.first; b < f.first + f.width; ++b) {
            ++owner[static_cast<std::size_t>(b)];
        }
    }
    EXPECT_EQ(owner, std::vector<int>(64, 1));
    // The time is complete at bit 57 in forward play and at bit 0 in reverse.
    EXPECT_EQ(kFrameFields[static_cast<std::size_t>(kFieldEnds.forward[57])].field,
              FrameField::kHourTens);
    EXPECT_EQ(kFrameFields[static_cast<std::size_t>(kFieldEnds.reverse[0])].field,
              FrameField::kFrameUnits);
}

}  // namespace
}  // namespace orvane::test
