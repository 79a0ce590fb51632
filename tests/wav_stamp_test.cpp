// The iXML a stamp writes: the SPEED fields set, every other element of an existing chunk kept
// with the text between them, and a chunk that is not XML refused rather than lost.
#include "wav_stamp.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

StampValues Values() {
    StampValues v;
    v.timeReference = (std::uint64_t{1} << 32) + 5;  // past 32 bits: both halves written
    v.samplingRate = 48000;
    v.rateNumerator = 30000;
    v.rateDenominator = 1001;
    v.dropFrame = true;
    return v;
}

TEST(IxmlWithSpeed, SetsTheSpeedFieldsAndKeepsTheRest) {
    struct Case {
        const char* name;
        std::string existing;
        std::string wants;  // a piece of the text written
    };
    const Case cases[] = {
        {"no chunk", "", "<BWFXML><IXML_VERSION>2.10</IXML_VERSION><SPEED>"},
        {"other elements kept as they were",
         "<BWFXML>\n  <PROJECT>day 3</PROJECT>\n  <SPEED>\n    "
         "<MASTER_SPEED>30000/1001</MASTER_SPEED>"
         "\n  </SPEED>\n</BWFXML>",
         "<BWFXML>\n  <PROJECT>day 3</PROJECT>\n  <SPEED>\n    <MASTER_SPEED>30000/1001"
         "</MASTER_SPEED>\n  "},
        {"a field replaced, not doubled",
         "<BWFXML><SPEED><TIMECODE_RATE>25/1</TIMECODE_RATE></SPEED></BWFXML>",
         "<SPEED><TIMECODE_RATE>30000/1001</TIMECODE_RATE><TIMECODE_FLAG>DF</TIMECODE_FLAG>"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::string xml = IxmlWithSpeed(c.existing, Values(), error);
        EXPECT_EQ(error, "") << c.name;
        EXPECT_NE(xml.find(c.wants), std::string::npos) << c.name << ": " << xml;
        EXPECT_NE(xml.find("<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI>1</"), std::string::npos);
        EXPECT_NE(xml.find("<TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO>5</"), std::string::npos);
        EXPECT_NE(xml.find("<TIMESTAMP_SAMPLE_RATE>48000</"), std::string::npos);
        EXPECT_EQ(xml.find("TIMECODE_RATE>25/1"), std::string::npos) << c.name;
    }
}

TEST(IxmlWithSpeed, RefusesWhatItCannotKeep) {
    for (const std::string bad : {"<BWFXML><SPEED>", "<OTHER/>"}) {
        std::string error;
        EXPECT_EQ(IxmlWithSpeed(bad, Values(), error), "") << bad;
        EXPECT_NE(error, "") << bad;
    }
}

}  // namespace
}  // namespace orvane
