// The timecode outputs: the bytes of MTC and ArtTimeCode, the time sent against the decoded
// frame, addresses, and Art-Net and OSC received on 127.0.0.1.
#include "input_timeline.h"
#include "live_feed.h"
#include "output_address.h"
#include "output_senders.h"
#include "timecode_messages.h"
#include "timecode_outputs.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<int>;

// Checks that each message starts with the quarter-frame status 0xF1 and keeps only the data
// bytes, in the order sent, so a case can list eight numbers.
Bytes DataBytes(const std::array<std::array<std::uint8_t, 2>, 8>& pieces) {
    Bytes out;
    for (const auto& p : pieces) {
        EXPECT_EQ(p[0], 0xF1);
        out.push_back(p[1]);
    }
    return out;
}

TEST(Mtc, QuarterFramesCarryTheLatchedTimeAndTheRate) {
    struct Case {
        const char* name;
        Timecode time;
        FrameRate rate;
        bool forward;
        Bytes pieces;  // the second byte of each message, in the order sent
    };
    // The high digit of a data byte is the piece number, the low one four bits of a value, low
    // half first. For 10:20:30:15, second 30 is 0x1E and goes out as 0x2E, 0x31. The last piece
    // holds the hour's top bit and, above it, the rate code: 25 fps is code 1, so hour 10 ends in
    // 0x72; hour 23 at 24 fps, code 0, ends in 0x71.
    const Case cases[] = {
        {"25 fps",
         {10, 20, 30, 15},
         FrameRate::k25,
         true,
         {0x0F, 0x10, 0x2E, 0x31, 0x44, 0x51, 0x6A, 0x72}},
        {"24 fps at midnight's last frame",
         {23, 59, 59, 23},
         FrameRate::k24,
         true,
         {0x07, 0x11, 0x2B, 0x33, 0x4B, 0x53, 0x67, 0x71}},
        {"29.97 drop-frame at a dropped minute's first frame",
         {1, 1, 0, 2, true},
         FrameRate::k29_97,
         true,
         {0x02, 0x10, 0x20, 0x30, 0x41, 0x50, 0x61, 0x74}},
        {"30 fps non-drop",
         {0, 0, 0, 0},
         FrameRate::k30,
         true,
         {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x76}},
        {"23.976 as 24, 29.97 non-drop as 30",
         {16, 0, 0, 0},
         FrameRate::k23_976,
         true,
         {0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x71}},
        {"reverse play sends the pieces backwards",
         {10, 20, 30, 15},
         FrameRate::k25,
         false,
         {0x72, 0x6A, 0x51, 0x44, 0x31, 0x2E, 0x10, 0x0F}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            DataBytes(QuarterFrames(c.time, MtcRateCode(c.rate, c.time.dropFrame), c.forward)),
            c.pieces)
            << c.name;
    }
    // Around 30 fps the drop-frame flag decides the code, not the exact rate: 3 without it, 2 with
    // it, even for k30.
    EXPECT_EQ(MtcRateCode(FrameRate::k29_97, false), 3);
    EXPECT_EQ(MtcRateCode(FrameRate::k30, true), 2);
}

TEST(Mtc, FullFrameMessage) {
    const auto m = FullFrame({23, 59, 58, 29, true}, MtcRateCode(FrameRate::k29_97, true));
    // The hour byte also carries the rate code, shifted left by five: code 2 gives 0x40, which is
    // joined with hour 23 to make 0x57. Minutes, seconds and frames follow as plain numbers.
    const Bytes expected{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x40 | 23, 59, 58, 29, 0xF7};
    EXPECT_EQ(Bytes(m.begin(), m.end()), expected);
    EXPECT_EQ(FullFrame({1, 2, 3, 4}, 1)[5], 0x20 | 1);
}

TEST(ArtNet, TimeCodePacketLayout) {
    const auto p = ArtTimeCode({10, 20, 30, 15}, ArtNetType(FrameRate::k25, false));
    // The ID with its closing zero, the opcode 0x9700 low byte first, the protocol version 14 high
    // byte first, two zero bytes, then frames, seconds, minutes, hours and the type: 19 bytes.
    // FrameNumber below relies on the time being at indexes 14 to 17.
    const Bytes expected{'A', 'r', 't', '-', 'N', 'e', 't', 0,  0x00, 0x97,
                         0,   14,  0,   0,   15,  30,  20,  10, 1};
    EXPECT_EQ(Bytes(p.begin(), p.end()), expected);
    EXPECT_EQ(ArtNetType(FrameRate::k23_976, false), 0);
    EXPECT_EQ(ArtNetType(FrameRate::k24, false), 0);
    EXPECT_EQ(ArtNetType(FrameRate::k29_97, true), 2);
    EXPECT_EQ(ArtNetType(FrameRate::k29_97, false), 3);
    EXPECT_EQ(ArtNetType(FrameRate::k30, false), 3);
}

TEST(ArtNet, SendsFromItsOwnPortExceptToThisMachine) {
    struct Case {
        const char* address;
        bool fromArtNetPort;
    } cases[] = {{"127.0.0.1", false},  {"127.1.2.3", false},    {"::1", false},
                 {"192.0.2.255", true}, {"198.51.100.20", true}, {"203.0.113.255", true},
                 {"fe80::1", true}};
    for (const Case& c : cases) {
        sockaddr_storage a{};
        if (inet_pton(AF_INET, c.address, &reinterpret_cast<sockaddr_in&>(a).sin_addr) == 1) {
            a.ss_family = AF_INET;
        } else {
            ASSERT_EQ(inet_pton(AF_INET6, c.address, &reinterpret_cast<sockaddr_in6&>(a).sin6_addr),
                      1);
            a.ss_family = AF_INET6;
        }
        EXPECT_EQ(SendsFromArtNetPort(reinterpret_cast<const sockaddr&>(a)), c.fromArtNetPort)
            << c.address;
    }
}

TEST(TimeAtInput, LeadsTheDecodedFrameByTheLatencyAndTheOffset) {
    // A frame decoded with its first sample at 48000; 1920 samples a frame (25 fps at 48 kHz).
    const LockedFrame f{{10, 0, 0, 0}, 25, true, 48000, 1920};
    struct Case {
        const char* name;
        LockedFrame frame;
        double position;
        double offsetMs;
        Timecode time;
        double phase;
    };
    // 1601.6 samples is one frame of 29.97 fps at 48 kHz (48000 * 1001 / 30000), so this case also
    // covers a frame length that is not whole.
    const LockedFrame df{{0, 0, 59, 29, true}, 30, true, 0, 1601.6};
    const LockedFrame back{{10, 0, 0, 1}, 25, false, 0, 1920};
    // The distance from the frame's first sample, offset included, is divided by the frame length:
    // the whole part steps the time and the rest is the phase. 2880 / 1920 = 1.5 is one frame on
    // and phase 0.5. In reverse the steps go down but the phase still grows: 2.25 frames from
    // 10:00:00:01 is 09:59:59:24 at 0.25.
    const Case cases[] = {
        {"at the frame's first sample", f, 48000, 0, {10, 0, 0, 0}, 0},
        {"a frame and a half later", f, 48000 + 2880, 0, {10, 0, 0, 1}, 0.5},
        {"50 ms of offset is a frame and a quarter", f, 48000, 50, {10, 0, 0, 1}, 0.25},
        {"a negative offset goes back", f, 48000, -40, {9, 59, 59, 24}, 0},
        {"drop-frame across the minute skips 00 and 01",
         df,
         1601.6 * 1.5,
         0,
         {0, 1, 0, 2, true},
         0.5},
        {"reverse play counts down", back, 1920 * 2.25, 0, {9, 59, 59, 24}, 0.25},
    };
    for (const Case& c : cases) {
        // TimeAt takes the offset in samples, hence the 48 per millisecond: 50 ms is 2400 samples,
        // or 1.25 frames.
        const TimeAtInput at = TimeAt(c.frame, c.position, c.offsetMs * 48);
        EXPECT_EQ(at.time, c.time) << c.name << ": " << Text(at.time);
        EXPECT_NEAR(at.phase, c.phase, 1e-9) << c.name;
    }
}

TEST(SampleClock, TakesTheLeastDelayedBlockSoJitterDoesNotMoveIt) {
    SampleClock clock(48000);
    // Without a block there is nothing to relate samples to time, so the clock has no answer yet.
    EXPECT_FALSE(clock.SampleAt(0));
    // Blocks of 480 samples every 10 ms, handed over 0 to 3 ms late, 5 ms of capture latency.
    const std::int64_t ms = 1'000'000;
    for (int k = 1; k <= 50; ++k) {
        // k * 7 % 4 makes the blocks 3, 2, 1 and 0 ms late in turn, so every fourth one is on
        // time. A clock that averaged them would run about 1.5 ms late, some 72 samples, and fail
        // the check below.
        clock.OnBlock(480 * k, k * 10 * ms + (k * 7 % 4) * ms, 5 * ms);
    }
    // Sample 48000 reached the input at 995 ms (1000 ms, less the 5 ms latency).
    EXPECT_NEAR(*clock.SampleAt(995 * ms), 48000, 1e-6);
    // The opposite direction gives back the same instant. The blocks fed end at sample 24000, so
    // both checks also test that the clock extrapolates beyond them.
    EXPECT_EQ(*clock.NanosOf(48000), 995 * ms);
}

TEST(OutputAddress, ParsesHostAndPort) {
    struct Case {
        const char* text;
        int defaultPort;
        bool ok;
        const char* host;
        int port;
    };
    // A default port of 0 means that the text must name one. A bare IPv6 address such as ::1 is
    // all host, its colons not starting a port; brackets are what allow a port after it.
    const Case cases[] = {
        {"127.0.0.1", 6454, true, "127.0.0.1", 6454},
        {"127.0.0.1:7000", 6454, true, "127.0.0.1", 7000},
        {"localhost:9000", 0, true, "localhost", 9000},
        {"[::1]:9000", 0, true, "::1", 9000},
        {"::1", 6454, true, "::1", 6454},
        {"127.0.0.1", 0, false, "", 0},        // OSC needs the port
        {"127.0.0.1:", 6454, false, "", 0},    // port missing
        {":9000", 0, false, "", 0},            // host missing
        {"127.0.0.1:0", 0, false, "", 0},      // out of range
        {"127.0.0.1:65536", 0, false, "", 0},  // out of range
        {"127.0.0.1:9x", 0, false, "", 0},
        {"[::1", 0, false, "", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto a = ParseOutputAddress(c.text, c.defaultPort, error);
        EXPECT_EQ(a.has_value(), c.ok) << c.text << " " << error;
        if (a && c.ok) {
            EXPECT_EQ(a->host, c.host) << c.text;
            EXPECT_EQ(a->port, c.port) << c.text;
        } else {
            // A refusal must also say why, so an empty error text fails the case.
            EXPECT_FALSE(error.empty()) << c.text;
        }
    }
    std::string error;
    // The .invalid domain is reserved and never exists, so the lookup fails whatever network the
    // test runs on.
    EXPECT_FALSE(Resolves({"no-such-host.invalid", 9000}, error));
    EXPECT_NE(error.find("does not resolve"), std::string::npos) << error;
}

// A UDP socket on 127.0.0.1 at a free port.
struct UdpReceiver {
    // Opened by the member initializer, so the descriptor exists before the constructor's body
    // binds it.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int port = 0;
    UdpReceiver() {
        // The port stays 0 here, which lets the system choose a free one; getsockname then reads
        // it back, in network byte order. Tests can so run side by side without sharing a port.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~UdpReceiver() { ::close(fd); }
    // The next datagram, waiting up to `ms`; empty when none came.
    Bytes Receive(int ms) const {
        pollfd p{fd, POLLIN, 0};
        // A timeout (0) and an error (-1) both end as an empty result, which callers take as no
        // packet.
        if (::poll(&p, 1, ms) <= 0) {
            return {};
        }
        std::uint8_t buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        return n > 0 ? Bytes(buffer, buffer + n) : Bytes{};
    }
};

// Frames since midnight at 25 fps without dropped numbers, so that neighbours differ by one across
// seconds and minutes too: 10:00:00:00 is 10 * 3600 * 25 = 900000. The packet must have at least
// 18 bytes.
std::int64_t FrameNumber(const Bytes& packet) {
    return ((static_cast<std::int64_t>(packet[17]) * 60 + packet[16]) * 60 + packet[15]) * 25 +
           packet[14];
}

TEST(TimecodeOutputs, ArtNetSendsOnePacketPerFrameInOrder) {
    UdpReceiver receiver;
    OutputSettings settings;
    settings.artnet = true;
    settings.artnetAddress = {"127.0.0.1", receiver.port};
    // Declared before the outputs, whose callback writes to them, so that they outlive it. The
    // mutex is needed because the outputs may speak from another thread than the one that reads
    // the messages here.
    std::vector<std::string> said;
    std::mutex saidMutex;
    TimecodeOutputs outputs(settings, 48000, [&](const std::string& s, bool) {
        std::lock_guard<std::mutex> lock(saidMutex);
        said.push_back(s);
    });
    outputs.SetRate(FrameRate::k25, 25);
    // Declared after the outputs, so destroyed first: its thread is joined before the object it
    // feeds goes away, also when an ASSERT returns early.
    LiveFeed feed(outputs);
    std::vector<Bytes> packets;
    // Thirty packets take about 1.2 s at 25 fps; the 5 s limit applies to each wait, not to the
    // whole loop.
    while (packets.size() < 30) {
        Bytes p = receiver.Receive(5000);
        ASSERT_FALSE(p.empty()) << "no ArtTimeCode packet within 5 s";
        packets.push_back(std::move(p));
    }
    for (std::size_t i = 1; i < packets.size(); ++i) {
        ASSERT_EQ(packets[i].size(), 19u);
        EXPECT_EQ(packets[i][18], 1);  // EBU 25
        // Fails on a skipped, repeated or swapped frame alike. The number of the first packet is
        // left open.
        EXPECT_EQ(FrameNumber(packets[i]), FrameNumber(packets[i - 1]) + 1) << i;
    }
    // The feed and the outputs are still running, so the list is read under the lock. As the last
    // local it is released first, before their destructors run.
    std::lock_guard<std::mutex> lock(saidMutex);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), "Art-Net: sending to 127.0.0.1:" + std::to_string(receiver.port));
}

// One received message with its arguments sorted by type: strings joined with spaces, integers in
// order. The rate stays -1 when no float came.
struct OscMessage {
    std::string path;
    std::string types;
    std::string text;
    std::vector<int> ints;
    float rate = -1;
};

TEST(TimecodeOutputs, OscSendsTheTimeOnceAFrameAndTheState) {
    std::mutex mutex;
    std::vector<OscMessage> messages;
    // liblo hands its handler a single pointer, so the mutex and the list travel as a pair, which
    // must live until the server is freed.
    std::pair<std::mutex*, std::vector<OscMessage>*> received{&mutex, &messages};
    // A null port makes liblo pick a free one, which is asked for once the server runs.
    lo_server_thread server = lo_server_thread_new_with_proto(nullptr, LO_UDP, nullptr);
    ASSERT_NE(server, nullptr);
    // The null path and null types match every message, so the handler sees both times and states,
    // and the test sorts them later.
    lo_server_thread_add_method(
        server, nullptr, nullptr,
        [](const char* path, const char* types, lo_arg** argv, int argc, lo_message,
           void* data) -> int {
            auto* m = static_cast<std::pair<std::mutex*, std::vector<OscMessage>*>*>(data);
            OscMessage msg{path, types, {}, {}, -1};
            // OSC aligns arguments to four bytes, liblo's union to eight: read them as bytes.
            for (int i = 0; i < argc; ++i) {
                const char* at = reinterpret_cast<const char*>(argv[i]);
                if (types[i] == 's') {
                    msg.text += (msg.text.empty() ? "" : " ") + std::string(at);
                } else if (types[i] == 'i') {
                    std::int32_t v = 0;
                    std::memcpy(&v, at, sizeof v);
                    msg.ints.push_back(v);
                } else if (types[i] == 'f') {
                    std::memcpy(&msg.rate, at, sizeof msg.rate);
                }
            }
            std::lock_guard<std::mutex> lock(*m->first);
            m->second->push_back(msg);
            // 0 tells liblo that the message has been handled.
            return 0;
        },
        &received);
    lo_server_thread_start(server);
    const int port = lo_server_thread_get_port(server);
    {
        // The inner scope ends the feed and then the outputs while the server is still there to
        // receive.
        OutputSettings settings;
        settings.osc = true;
        settings.oscAddress = {"127.0.0.1", port};
        TimecodeOutputs outputs(settings, 48000, [](const std::string&, bool) {});
        outputs.SetRate(FrameRate::k25, 25);
        LiveFeed feed(outputs);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Counts times and states together, which is why only 20 times are asked for
                // further down.
                if (messages.size() >= 30) {
                    break;
                }
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "fewer than 30 OSC messages";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // After this the handler no longer runs, so the messages can be read without the lock.
    lo_server_thread_stop(server);
    lo_server_thread_free(server);
    std::vector<OscMessage> times;
    std::vector<std::string> states;
    for (const OscMessage& m : messages) {
        if (m.path == "/orvane/timecode") {
            times.push_back(m);
        } else if (m.path == "/orvane/state") {
            states.push_back(m.text);
        }
    }
    ASSERT_GE(times.size(), 20u);
    EXPECT_EQ(times[0].types, "siiiifis");
    for (std::size_t i = 1; i < times.size(); ++i) {
        ASSERT_EQ(times[i].ints.size(), 5u);
        // Seconds and frames are enough, as the feed starts at 10:00:00:00 and the wait lasts ten
        // seconds at most, well inside the first minute.
        const int n = times[i].ints[2] * 25 + times[i].ints[3];
        const int before = times[i - 1].ints[2] * 25 + times[i - 1].ints[3];
        EXPECT_EQ(n, before + 1) << times[i].text;
        EXPECT_FLOAT_EQ(times[i].rate, 25.0f);
        // The timecode's 11 characters come first, then the joining space and the feed's eight
        // user-bit digits: 11 + 9 = 20.
        EXPECT_EQ(times[i].text.substr(11), " 87654321");
        EXPECT_EQ(times[i].text.size(), 20u);
    }
    // The first state is from before a frame was decoded, the second from when the feed's frames
    // arrive.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], "Stopped");
    EXPECT_EQ(states[1], "External");
}

}  // namespace
}  // namespace orvane

namespace orvane {
namespace {

// After the signal goes, with jam sync the time runs on ("Internal") and without it it stops.
TEST(TimecodeOutputs, ALossStopsTheTimeUnlessJamSyncRunsItOn) {
    for (const bool jam : {false, true}) {
        UdpReceiver receiver;
        OutputSettings settings;
        settings.artnet = true;
        settings.artnetAddress = {"127.0.0.1", receiver.port};
        TimecodeOutputs outputs(settings, 48000, [](const std::string&, bool) {});
        outputs.SetRate(FrameRate::k25, 25);
        outputs.SetFreewheel(jam);
        // The signal lasts 400 ms, but the feed's blocks keep coming, so samples are still being
        // captured after the loss.
        LiveFeed feed(outputs, 10);  // ten frames, then nothing
        std::vector<Bytes> packets;
        // The ten frames and, with jam sync, the frames after them; without it the packets end.
        while (packets.size() < 30) {
            Bytes p = receiver.Receive(1000);
            // Packets are due every 40 ms, so a whole second without one means that the time has
            // stopped. With jam sync the loop ends at 30 instead.
            if (p.empty()) {
                break;
            }
            packets.push_back(std::move(p));
        }
        if (jam) {
            ASSERT_EQ(packets.size(), 30u);
            // The numbers must run on across the loss too, with no jump or repeat where jam sync
            // takes over from the decoded frames.
            for (std::size_t i = 1; i < packets.size(); ++i) {
                EXPECT_EQ(FrameNumber(packets[i]), FrameNumber(packets[i - 1]) + 1) << i;
            }
        } else {
            // The frames decoded and the four after the last before the time stops.
            EXPECT_GE(packets.size(), 9u);
            EXPECT_LE(packets.size(), 16u);
        }
    }
}

struct MtcRecorder final : MtcTap {
    std::mutex mutex;
    std::vector<Bytes> messages;
    void OnMtc(const std::uint8_t* bytes, std::size_t n, std::int64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.emplace_back(bytes, bytes + n);
    }
};

TEST(TimecodeOutputs, ASourceChangeSendsEachSourcesTimeAtItsOwnRate) {
    // 25 fps stops, and 1.3 s later 30 fps starts at another time, while the rate estimate
    // still shows 25: every time goes out once and in order, none ahead of the input (the
    // first of the second source is its first or second frame's, not one the pause would
    // give), each with its own source's type; every MTC sequence starts at piece 0 and carries
    // one time.
    UdpReceiver receiver;
    OutputSettings settings;
    settings.artnet = true;
    settings.artnetAddress = {"127.0.0.1", receiver.port};
    settings.mtc = true;  // the tap hears it whether or not a port opens here
    // The tap outlives the outputs: they send a last full frame as they stop.
    MtcRecorder mtc;
    TimecodeOutputs outputs(settings, 48000, [](const std::string&, bool) {});
    outputs.SetMtcTap(&mtc);
    outputs.SetRate(FrameRate::k25, 25);
    const Timecode a{10, 0, 40, 0};
    const Timecode b{10, 0, 50, 2};
    LiveFeed feed(outputs,
                  {{.start = a, .framesPerSecond = 25, .samplesPerFrame = 1920, .frames = 30},
                   {.start = b,
                    .framesPerSecond = 30,
                    .samplesPerFrame = 1600,
                    .frames = 45,
                    .pause = 62400}});
    std::vector<Bytes> packets;
    while (packets.empty() || packets.back()[15] * 100 + packets.back()[14] < 5110) {
        Bytes p = receiver.Receive(5000);
        ASSERT_FALSE(p.empty()) << "no ArtTimeCode packet within 5 s";
        ASSERT_EQ(p.size(), 19u);
        packets.push_back(std::move(p));
    }
    const auto frameOf = [](const Bytes& p, int fps) { return p[15] * fps + p[14]; };
    std::size_t firstB = 0;
    while (firstB < packets.size() && packets[firstB][15] != 50) {
        ++firstB;
    }
    ASSERT_LT(firstB, packets.size());
    ASSERT_GT(firstB, 1u);
    EXPECT_LE(frameOf(packets[0], 25), a.seconds * 25 + 2) << "the first time of the first source";
    EXPECT_GE(frameOf(packets[firstB], 30), b.seconds * 30 + b.frames);
    EXPECT_LE(frameOf(packets[firstB], 30), b.seconds * 30 + b.frames + 1)
        << "the second source's first time, " << int(packets[firstB][14]);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const bool second = i >= firstB;
        EXPECT_EQ(packets[i][18], second ? 3 : 1) << "packet " << i;  // SMPTE 30, EBU 25
        if (i > 0 && i != firstB) {
            const int fps = second ? 30 : 25;
            EXPECT_EQ(frameOf(packets[i], fps), frameOf(packets[i - 1], fps) + 1) << "packet " << i;
        }
    }
    std::lock_guard<std::mutex> lock(mtc.mutex);
    int expect = -1;  // the next piece; -1 after a full frame: piece 0
    int sequences = 0;
    for (const Bytes& m : mtc.messages) {
        if (m.size() == 10 && m[0] == 0xF0) {
            expect = -1;
            continue;
        }
        ASSERT_EQ(m.size(), 2u);
        const int piece = m[1] >> 4;
        if (expect < 0) {
            EXPECT_EQ(piece, 0) << "a sequence after a full frame starts at piece 0";
        } else {
            EXPECT_EQ(piece, expect);
        }
        sequences += piece == 7;
        expect = (piece + 1) % 8;
    }
    EXPECT_GE(sequences, 20);
}

// An OSC receiver on 127.0.0.1 that keeps the paths and string arguments it hears.
struct OscListener {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> heard;  // path, first string argument
    lo_server_thread server = lo_server_thread_new_with_proto(nullptr, LO_UDP, nullptr);
    OscListener() {
        lo_server_thread_add_method(
            server, nullptr, nullptr,
            [](const char* path, const char* types, lo_arg** argv, int argc, lo_message,
               void* self) -> int {
                auto* me = static_cast<OscListener*>(self);
                const std::string text =
                    argc > 0 && types[0] == 's' ? reinterpret_cast<const char*>(argv[0]) : "";
                std::lock_guard<std::mutex> lock(me->mutex);
                me->heard.emplace_back(path, text);
                return 0;
            },
            this);
        lo_server_thread_start(server);
    }
    ~OscListener() {
        lo_server_thread_stop(server);
        lo_server_thread_free(server);
    }
    int Port() const { return lo_server_thread_get_port(server); }
    std::size_t Count(const std::string& path, const std::string& text = "") {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<std::size_t>(std::count_if(heard.begin(), heard.end(), [&](auto& h) {
            return h.first == path && (text.empty() || h.second == text);
        }));
    }
    bool WaitFor(const std::string& path, std::size_t n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Count(path) < n) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
};

TEST(TimecodeOutputs, NewSettingsTouchOnlyTheOutputsThatChanged) {
    // OSC and Art-Net run; the same settings again, then Art-Net off and another offset: the OSC
    // output is not made anew (its receiver hears no second "Stopped") and goes on sending.
    OscListener osc;
    UdpReceiver artnet;
    OutputSettings settings;
    settings.osc = true;
    settings.oscAddress = {"127.0.0.1", osc.Port()};
    settings.artnet = true;
    settings.artnetAddress = {"127.0.0.1", artnet.port};
    std::mutex saidMutex;
    std::vector<std::string> said;
    TimecodeOutputs outputs(settings, 48000, [&](const std::string& text, bool) {
        std::lock_guard<std::mutex> lock(saidMutex);
        said.push_back(text);
    });
    outputs.SetRate(FrameRate::k25, 25);
    LiveFeed feed(outputs);
    ASSERT_TRUE(osc.WaitFor("/orvane/timecode", 10));
    outputs.Reconfigure(settings);
    OutputSettings less = settings;
    less.artnet = false;
    less.offsetMs = 40;
    outputs.Reconfigure(less);
    const auto saidOff = [&] {
        std::lock_guard<std::mutex> lock(saidMutex);
        return std::count(said.begin(), said.end(), "Art-Net: off") == 1;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!saidOff()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "Art-Net's end not said";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::size_t times = osc.Count("/orvane/timecode");
    ASSERT_TRUE(osc.WaitFor("/orvane/timecode", times + 10));
    EXPECT_EQ(osc.Count("/orvane/state", "Stopped"), 1u);
    EXPECT_EQ(osc.Count("/orvane/state", "External"), 1u);
    std::lock_guard<std::mutex> lock(saidMutex);
    EXPECT_EQ(std::count_if(said.begin(), said.end(),
                            [](const std::string& s) { return s.starts_with("OSC: sending"); }),
              1);
}

}  // namespace
}  // namespace orvane
