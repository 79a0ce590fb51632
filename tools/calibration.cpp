#include "calibration.h"

#include "program_folder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane {

namespace {

// Seconds since midnight UTC of an ISO time "2027-01-04T21:25:47.758Z".
double SecondsOfDay(const std::string& iso) {
    int h = 0;
    int m = 0;
    double s = 0;
    return std::sscanf(iso.c_str(), "%*d-%*d-%*dT%d:%d:%lfZ", &h, &m, &s) == 3
               ? h * 3600.0 + m * 60.0 + s
               : -1;
}

}  // namespace

int Calibrate(const CliOptions& o, const char* /*self*/) {
    const std::string folder = ProgramFolder();
    const std::string generate = folder + "/orvane-generate";
    const std::string decode = folder + "/orvane-decode";
    constexpr double kSeconds = 10;
    // The output plays two seconds longer than the input listens, from before it starts.
    const pid_t player = fork();
    if (player == 0) {
        const std::string seconds = std::to_string(static_cast<int>(kSeconds) + 4);
        execl(generate.c_str(), generate.c_str(), "--device", o.calibrate.c_str(), "--start", "now",
              "--utc", "--fps", "25", "--level", "-6", "--seconds", seconds.c_str(),
              static_cast<char*>(nullptr));
        std::fprintf(stderr, "%s: cannot run %s: %s\n", kDecodeProgram, generate.c_str(),
                     std::strerror(errno));
        _exit(2);
    }
    if (player < 0) {
        std::fprintf(stderr, "%s: cannot start the output: %s\n", kDecodeProgram,
                     std::strerror(errno));
        return 2;
    }
    const std::string command = "'" + decode + "' --device " + std::to_string(o.liveOptions.slot) +
                                " --rate " + std::to_string(o.liveOptions.samplingRate) +
                                " --seconds " + std::to_string(static_cast<int>(kSeconds)) +
                                " --json 2>/dev/null";
    // The first second is the output starting; what comes after is measured.
    usleep(1000000);
    std::FILE* capture = popen(command.c_str(), "r");
    std::vector<double> trips;
    if (capture != nullptr) {
        char line[4096];
        while (std::fgets(line, sizeof line, capture) != nullptr) {
            const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || !j.contains("timecode") || !j.contains("utc")) {
                continue;
            }
            const std::string tc = j["timecode"];
            int h = 0;
            int m = 0;
            int s = 0;
            int f = 0;
            if (std::sscanf(tc.c_str(), "%d:%d:%d%*c%d", &h, &m, &s, &f) != 4) {
                continue;
            }
            const double sent = h * 3600.0 + m * 60.0 + s + f / 25.0;
            double trip = SecondsOfDay(j["utc"]) - sent;
            trip -= 86400.0 * std::round(trip / 86400.0);  // across midnight
            trips.push_back(trip * 1000);
        }
        pclose(capture);
    }
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    if (trips.size() < 25) {
        std::fprintf(stderr,
                     "%s: calibration: %zu frames read back on device %d: no round trip (is "
                     "output %s heard on that input?)\n",
                     kDecodeProgram, trips.size(), o.liveOptions.slot, o.calibrate.c_str());
        return 2;
    }
    std::sort(trips.begin(), trips.end());
    const double median = trips[trips.size() / 2];
    double spread = 0;
    for (const double t : trips) {
        spread += (t - median) * (t - median);
    }
    spread = std::sqrt(spread / static_cast<double>(trips.size()));
    // Neither path reports this part; taken as alike on the two, the outputs run late by half.
    const long offset = std::lround(median / 2);
    std::printf("round trip %.1f ms (spread %.1f ms, min %.1f, max %.1f) over %zu frames\n", median,
                spread, trips.front(), trips.back(), trips.size());
    std::printf(
        "--output-offset %ld (half the round trip, for an output and input of like "
        "latency)\n",
        std::clamp(offset, -1000L, 1000L));
    return 0;
}

}  // namespace orvane
