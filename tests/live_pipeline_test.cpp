// The live pipeline: the decoder's frames reach every listener added, in order, whether outputs
// run or not, and outputs started, changed and stopped leave them so.
#include "live_pipeline.h"
#include "fakes.h"
#include "fed_capture_buffer.h"
#include "ltc_decoder.h"
#include "ltc_signal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

struct Texts final : FrameListener {
    std::vector<std::string>* log;
    std::string name;
    Texts(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
    void OnFrame(const LtcFrame& f) override { log->push_back(name + " " + f.Text()); }
};

TEST(LivePipeline, FramesReachEveryListenerWithOrWithoutOutputs) {
    test::SignalSpec spec;
    spec.frames = 20;
    const test::Signal signal = test::MakeLtcSignal(spec);
    // Each step feeds the signal again, the outputs as the step leaves them.
    struct Step {
        const char* name;
        OutputSettings outputs;
    };
    OutputSettings artnet;
    artnet.artnet = true;
    artnet.artnetAddress = {"127.0.0.1", 9};  // the discard port: nothing listens
    OutputSettings both = artnet;
    both.osc = true;
    both.oscAddress = {"127.0.0.1", 9};
    const Step steps[] = {
        {"no outputs", {}}, {"Art-Net", artnet}, {"Art-Net and OSC", both}, {"off again", {}}};

    test::RecordingHost host;
    test::FakeClock clock;
    LtcDecoder decoder({host, host, host, clock});
    std::vector<std::string> log;
    Texts first(&log, "first");
    Texts second(&log, "second");
    {
        LivePipeline pipeline(decoder, spec.samplingRate);
        pipeline.AddFrameListener(&first);
        pipeline.AddFrameListener(&second);
        for (const Step& step : steps) {
            pipeline.ApplyOutputs(step.outputs, spec.samplingRate, [](const std::string&, bool) {});
            EXPECT_EQ(pipeline.OutputsRunning(), step.outputs.Any()) << step.name;
            log.clear();
            SimulatedCapture feeder(decoder, spec.samplingRate);
            feeder.Feed(signal.samples.data(), signal.samples.size());
            feeder.Finish();
            ASSERT_GE(log.size(), 2u * (signal.frames.size() - 1)) << step.name;
            for (std::size_t i = 0; i + 1 < log.size(); i += 2) {
                EXPECT_EQ(log[i].substr(0, 6), "first ") << step.name;
                EXPECT_EQ(log[i + 1], "second" + log[i].substr(5)) << step.name;
            }
        }
        EXPECT_FALSE(pipeline.UnixMillisOf(0));  // no block has said when it arrived
    }
    // Gone, the pipeline leaves the decoder with no listener of its own.
    log.clear();
    SimulatedCapture feeder(decoder, spec.samplingRate);
    feeder.Feed(signal.samples.data(), signal.samples.size());
    feeder.Finish();
    EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace orvane
