/*
 * Implements the PC clock with std::chrono and localtime_r, which fills the caller's own buffer
 * and so shares no static state between threads.
 */
#include "system_clock.h"

#include <chrono>
#include <ctime>

namespace orvane {

Clock::Reading SystemClock::Now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return {ms / 1000, static_cast<int>(ms % 1000)};
}

bool SystemClock::LocalTimeOfDay(std::int64_t epochSeconds, int& hour, int& minute, int& second) {
    const auto t = static_cast<std::time_t>(epochSeconds);
    std::tm local{};
    // On failure hour, minute and second are left as they were.
    if (localtime_r(&t, &local) == nullptr) {
        return false;
    }
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec;
    return true;
}

}  // namespace orvane
