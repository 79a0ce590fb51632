// The file decoder over a sample source of the tests' own: channel choice and search, 16-bit and
// float samples alike, what the source says passed on, and the errors.
#include "file_decoder.h"
#include "ltc_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Interleaved samples held in memory, handed out as a file's reader would.
class MemorySource final : public SampleSource {
  public:
    MemorySource(int rate, int channels, std::vector<float> samples, bool floating)
        : samples_(std::move(samples)) {
        format_ = {rate, channels, static_cast<std::int64_t>(samples_.size()) / channels, floating};
    }
    SourceFormat Format() const override { return format_; }
    SourceMetadata Metadata() override { return metadata; }
    std::int64_t Read(std::int16_t* to, std::int64_t frames) override {
        return Take(frames, [&](std::size_t i, float v) {
            to[i] = static_cast<std::int16_t>(std::clamp(v * 32768.0f, -32768.0f, 32767.0f));
        });
    }
    std::int64_t Read(float* to, std::int64_t frames) override {
        return Take(frames, [&](std::size_t i, float v) { to[i] = v; });
    }
    std::string ShortRead(std::int64_t framesRead) override {
        readTo = framesRead;
        return shortRead;
    }

    SourceMetadata metadata;
    std::string shortRead;
    std::int64_t readTo = -1;

  private:
    template <typename Put>
    std::int64_t Take(std::int64_t frames, Put put) {
        const auto channels = static_cast<std::size_t>(format_.channels);
        const std::size_t n =
            std::min(static_cast<std::size_t>(frames) * channels, samples_.size() - at_);
        for (std::size_t i = 0; i < n; ++i) {
            put(i, samples_[at_ + i]);
        }
        at_ += n;
        return static_cast<std::int64_t>(n / channels);
    }

    SourceFormat format_;
    std::vector<float> samples_;
    std::size_t at_ = 0;
};

struct Listing final : FrameListener {
    std::vector<std::string> texts;
    void OnFrame(const LtcFrame& f) override { texts.push_back(f.Text()); }
};

// libltc's LTC of 50 frames at 25 fps on the channels named (from 1), silence on the others.
MemorySource Source(int channels, std::vector<int> ltcOn, bool floating,
                    test::Signal* signalOut = nullptr) {
    test::SignalSpec spec;
    const test::Signal signal = test::MakeLtcSignal(spec);
    std::vector<float> samples(signal.samples.size() * static_cast<std::size_t>(channels), 0.0f);
    for (std::size_t i = 0; i < signal.samples.size(); ++i) {
        for (const int c : ltcOn) {
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c - 1)] =
                (static_cast<float>(signal.samples[i]) - 128.0f) / 128.0f;
        }
    }
    if (signalOut != nullptr) {
        *signalOut = signal;
    }
    return MemorySource(spec.samplingRate, channels, std::move(samples), floating);
}

std::vector<std::string> EncodedTexts(const test::Signal& s) {
    std::vector<std::string> texts;
    for (const test::EncodedFrame& f : s.frames) {
        texts.push_back(f.text);
    }
    return texts;
}

TEST(FileDecoder, ChannelNamedOrFoundDecodesTheSourcesFrames) {
    struct Case {
        const char* name;
        int channel;
        bool floating;
    };
    for (const Case c : {Case{"channel 2, 16-bit", 2, false}, Case{"channel 2, float", 2, true},
                         Case{"searched, 16-bit", 0, false}, Case{"searched, float", 0, true}}) {
        test::Signal signal;
        MemorySource source = Source(3, {2}, c.floating, &signal);
        Listing listing;
        std::vector<std::int64_t> told;
        const FileDecodeResult r = DecodeSource(
            source, c.channel, listing, [&](std::int64_t read, std::int64_t total, int rate) {
                EXPECT_EQ(total, static_cast<std::int64_t>(signal.samples.size()));
                EXPECT_EQ(rate, 48000);
                told.push_back(read);
            });
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.channel, 2) << c.name;
        EXPECT_EQ(r.searched, c.channel == 0) << c.name;
        EXPECT_EQ(r.samples, static_cast<std::int64_t>(signal.samples.size())) << c.name;
        EXPECT_EQ(source.readTo, r.samples) << c.name;
        ASSERT_FALSE(told.empty()) << c.name;
        EXPECT_EQ(told.back(), r.samples) << c.name;
        // Every frame libltc encoded, the first one perhaps excepted (no edge before it).
        std::vector<std::string> expected = EncodedTexts(signal);
        if (listing.texts.size() + 1 == expected.size()) {
            expected.erase(expected.begin());
        }
        EXPECT_EQ(listing.texts, expected) << c.name;
        EXPECT_EQ(r.frames, static_cast<std::int64_t>(listing.texts.size())) << c.name;
    }
}

TEST(FileDecoder, SearchNamesTheOtherChannelsWithLtc) {
    MemorySource source = Source(4, {3, 1}, false);
    Listing listing;
    const FileDecodeResult r = DecodeSource(source, 0, listing);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.searchedChannels, 4);
    EXPECT_EQ(r.channel, 1);  // the same frames on both: the first of them
    EXPECT_EQ(r.otherLtcChannels, std::vector<int>{3});
}

TEST(FileDecoder, WhatTheSourceSaysIsPassedOn) {
    MemorySource source = Source(1, {1}, false);
    source.metadata.hasBext = true;
    source.metadata.timeReference = 1900702080;
    source.metadata.hasIxml = true;
    source.metadata.ixml = "<BWFXML/>";
    source.shortRead = "read 10 of 20 samples (50.0% missing)";
    Listing listing;
    const FileDecodeResult r = DecodeSource(source, 0, listing);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.channel, 1);
    EXPECT_FALSE(r.searched);  // a single channel is not searched
    EXPECT_TRUE(r.metadata.hasBext);
    EXPECT_EQ(r.metadata.timeReference, 1900702080u);
    EXPECT_EQ(r.metadata.ixml, "<BWFXML/>");
    EXPECT_EQ(r.shortRead, source.shortRead);
}

TEST(FileDecoder, ChannelAndRateErrors) {
    struct Case {
        int rate;
        int channels;
        int channel;
        const char* error;
    };
    const Case cases[] = {
        {48000, 3, 4, "no channel 4 (the file has 3 channels)"},
        {48000, 1, 2, "no channel 2 (the file has 1 channel)"},
        {1000, 1, 1, "sampling rate 1000 Hz is outside the 3200 to 192000 Hz this decoder reads"},
        {384000, 2, 0, "sampling rate 384000 Hz is outside"},
    };
    for (const Case& c : cases) {
        MemorySource source(c.rate, c.channels, std::vector<float>(100 * c.channels), false);
        Listing listing;
        const FileDecodeResult r = DecodeSource(source, c.channel, listing);
        EXPECT_FALSE(r.ok) << c.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(listing.texts.empty());
    }
}

}  // namespace
}  // namespace orvane
