// The command line of orvane-decode: the forms of options, what each sets, and the usage errors.
#include "cli_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane {
namespace {

// Parses `args` (after the program's name) into `o`; returns ParseCommandLine's result.
int Parse(std::vector<std::string> args, CliOptions& o) {
    args.insert(args.begin(), "orvane-decode");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(args.size()), argv.data(), o);
}

TEST(CliOptions, UsualFormsOfOptionsAndOperands) {
    struct Case {
        std::vector<std::string> args;
        std::function<bool(const CliOptions&)> holds;
    };
    const auto channel1 = [](const CliOptions& o) {
        return o.channel == 1 && o.files == std::vector<std::string>{"a.wav"};
    };
    const Case cases[] = {
        {{"-c1", "a.wav"}, channel1},
        {{"-c", "1", "a.wav"}, channel1},
        {{"--channel=1", "a.wav"}, channel1},
        {{"--channel", "1", "a.wav"}, channel1},
        {{"a.wav", "-c", "1"}, channel1},  // options after the operands
        {{"-jc1", "a.wav"}, [](const CliOptions& o) { return o.json && o.channel == 1; }},
        {{"-jc", "2", "a.wav"}, [](const CliOptions& o) { return o.json && o.channel == 2; }},
        {{"--", "-a.wav", "-c1"},
         [](const CliOptions& o) {
             return o.channel == 0 && o.files == std::vector<std::string>{"-a.wav", "-c1"};
         }},
        {{"-"}, [](const CliOptions& o) { return o.files == std::vector<std::string>{"-"}; }},
        {{"--report", "--frames", "--json", "a.wav", "b.wav"},
         [](const CliOptions& o) {
             return o.report && o.frames && o.json && o.files.size() == 2 && o.files[1] == "b.wav";
         }},
        {{"--device=2", "-r96000", "-s", "1.5", "--stats", "--utc"},
         [](const CliOptions& o) {
             const LiveOptions& l = o.liveOptions;
             return o.live && l.slot == 2 && l.samplingRate == 96000 && l.seconds == 1.5 &&
                    l.stats && l.utc;
         }},
        {{"-d1", "--mtc=jack", "--artnet", "127.0.0.1:6455", "--osc=127.0.0.1:9001",
          "--output-offset=-40"},
         [](const CliOptions& o) {
             const OutputSettings& s = o.liveOptions.outputs;
             return s.mtc && s.mtcJack && s.artnet && s.artnetAddress.port == 6455 && s.osc &&
                    s.oscAddress.port == 9001 && s.offsetMs == -40;
         }},
        {{"-d1", "--mtc"},
         [](const CliOptions& o) {
             return o.liveOptions.outputs.mtc && !o.liveOptions.outputs.mtcJack;
         }},
        {{"--stamp", "a.wav"},
         [](const CliOptions& o) { return o.stamp && o.stampTo.empty() && o.files.size() == 1; }},
        {{"--stamp-to=out", "-c2", "a.wav"},
         [](const CliOptions& o) { return o.stamp && o.stampTo == "out" && o.channel == 2; }},
    };
    for (const Case& c : cases) {
        CliOptions o;
        std::string joined;
        for (const std::string& a : c.args) {
            joined += a + " ";
        }
        EXPECT_EQ(Parse(c.args, o), -1) << joined;
        EXPECT_TRUE(c.holds(o)) << joined;
    }
}

TEST(CliOptions, UsageErrorsNameTheOptionAsWritten) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"--frobnicate", "a.wav"}, "unknown option '--frobnicate'"},
        {{"-jq", "a.wav"}, "unknown option '-q'"},
        {{"-c"}, "option '-c' needs a channel number"},
        {{"--channel"}, "option '--channel' needs a channel number"},
        {{"--artnet"}, "option '--artnet' needs HOST[:PORT]"},
        {{"--output-offset"}, "option '--output-offset' needs milliseconds"},
        {{"-c0", "a.wav"}, "invalid channel '0': expected a whole number, 1 or more"},
        {{"-d", "6"}, "invalid device slot '6'"},
        {{"-d1", "-r44100"}, "invalid sampling rate '44100': expected 48000 or 96000"},
        {{"-d1", "-s", "0"}, "expected a number of seconds from 0.001 to 2000000"},
        {{"-d1", "--mtc=coreaudio"}, "invalid MIDI backend 'coreaudio'"},
        {{"-d1", "--mtc", "jack"}, "--mtc takes its backend joined to it: --mtc=jack"},
        {{"-r96000", "a.wav"}, "--rate, --seconds and --stats go with --device"},
        {{"--utc", "a.wav"}, "go with --device, not with files"},
        {{"--stamp-to"}, "option '--stamp-to' needs a folder"},
        {{"--stamp", "--report", "a.wav"}, "run --report apart"},
        {{"--stamp", "-d1"}, "--stamp and --stamp-to go with files, not with --device"},
    };
    for (const Case& c : cases) {
        CliOptions o;
        testing::internal::CaptureStderr();
        const int status = Parse(c.args, o);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 2) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find("Try 'orvane-decode --help'"), std::string::npos) << err;
    }
}

TEST(CliOptions, HelpAndVersionEndTheCommand) {
    for (const char* option : {"-h", "--help", "-V", "--version"}) {
        CliOptions o;
        testing::internal::CaptureStdout();
        EXPECT_EQ(Parse({option, "--frobnicate"}, o), 0) << option;
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty()) << option;
    }
}

}  // namespace
}  // namespace orvane
