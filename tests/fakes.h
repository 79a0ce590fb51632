// Test doubles of the decoder's host interfaces.
#pragma once

#include "frame_assembler.h"
#include "host.h"
#include "panel_sinks.h"
#include "reader_presenter.h"
#include "shown_frames.h"

#include <array>
#include <string>
#include <vector>

namespace orvane::test {

struct RecordingHost final : PanelSink, StatusSink, PropertySink {
    std::vector<BoundTexts> pushes;
    std::array<std::string, 2> panes{"sb_0", "sb_1"};
    std::vector<std::string> paneWrites;  // "pane:text" in write order
    std::array<std::string, 12> properties{};

    void PushTexts(const BoundTexts& texts) override { pushes.push_back(texts); }
    void SetPaneText(int pane, std::string_view text) override {
        panes.at(static_cast<std::size_t>(pane)) = text;
        paneWrites.push_back(std::to_string(pane) + ":" + std::string(text));
    }
    void SetPropertyValue(int row, std::string_view text) override {
        properties.at(static_cast<std::size_t>(row)) = text;
    }
};

// A clock set by the test. Local time is UTC shifted by `zoneOffsetSeconds`.
struct FakeClock final : Clock {
    std::int64_t epochSeconds = 0;
    int millis = 0;
    int zoneOffsetSeconds = 0;
    bool failConversion = false;

    Reading Now() override { return {epochSeconds, millis}; }
    bool LocalTimeOfDay(std::int64_t t, int& h, int& m, int& s) override {
        if (failConversion) {
            return false;
        }
        const std::int64_t day = ((t + zoneOffsetSeconds) % 86400 + 86400) % 86400;
        h = static_cast<int>(day / 3600);
        m = static_cast<int>(day / 60 % 60);
        s = static_cast<int>(day % 60);
        return true;
    }
};

struct CollectedFrame {
    std::string text;
    std::string userBits;
    bool forward;
    int dropFrame;
    std::int64_t start;
    std::int64_t end;
};

struct FrameCollector final : FrameListener {
    std::vector<CollectedFrame> frames;
    void OnFrame(const LtcFrame& f) override {
        frames.push_back({f.Text(), f.userBitsText, f.forward, f.time.dropFrame ? 1 : 0,
                          f.firstSample, f.lastSample});
    }
};

// A frame assembler with the reader's presenter and a set clock behind it, as the decoder
// builds it: what it shows lands in `host`.
struct AssemblerOnPanel {
    RecordingHost host;
    FakeClock clock;
    DecodedTimecode tc;
    ReaderPresenter texts{host, host, host};
    ShownFrames shown{texts, clock};
    LtcFrameAssembler assembler{tc, shown};
};

}  // namespace orvane::test
