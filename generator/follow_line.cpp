#include "follow_line.h"

#include <cinttypes>
#include <cstdio>

namespace orvane {

// lock HH MM SS FF DROP RATE FORWARD START_NANOS PERIOD_NANOS U1..U8 COLOR BGF0 BGF1 BGF2
std::string FollowLine(const std::optional<FollowLock>& lock) {
    if (!lock) {
        return "stop\n";
    }
    const FrameContent& c = lock->content;
    char user[9];
    for (std::size_t i = 0; i < 8; ++i) {
        user[i] = "0123456789ABCDEF"[c.userBits[i] & 15];
    }
    user[8] = '\0';
    char line[160];
    std::snprintf(line, sizeof line, "lock %d %d %d %d %d %d %d %" PRId64 " %.3f %s %d %d %d %d\n",
                  c.time.hours, c.time.minutes, c.time.seconds, c.time.frames,
                  c.time.dropFrame ? 1 : 0, static_cast<int>(lock->rate), lock->forward ? 1 : 0,
                  lock->startNanos, lock->periodNanos, user, c.colorFrame ? 1 : 0, c.bgf0 ? 1 : 0,
                  c.bgf1 ? 1 : 0, c.bgf2 ? 1 : 0);
    return line;
}

bool ParseFollowLine(const std::string& line, std::optional<FollowLock>& lock) {
    if (line == "stop") {
        lock.reset();
        return true;
    }
    FollowLock l;
    int h = 0, m = 0, s = 0, f = 0, drop = 0, rate = 0, forward = 0, color = 0, b0 = 0, b1 = 0,
        b2 = 0;
    std::int64_t start = 0;
    double period = 0;
    char user[9] = {};
    if (std::sscanf(line.c_str(), "lock %d %d %d %d %d %d %d %" SCNd64 " %lf %8s %d %d %d %d", &h,
                    &m, &s, &f, &drop, &rate, &forward, &start, &period, user, &color, &b0, &b1,
                    &b2) != 14) {
        return false;
    }
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59 || f < 0 || f > 29 || rate < 0 ||
        rate > static_cast<int>(FrameRate::k30) || !(period > 1e6 && period < 1e8)) {
        return false;
    }
    l.content.time = {h, m, s, f, drop != 0};
    for (std::size_t i = 0; i < 8; ++i) {
        const char c = user[i];
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (v < 0) {
            return false;
        }
        l.content.userBits[i] = v;
    }
    l.content.colorFrame = color != 0;
    l.content.bgf0 = b0 != 0;
    l.content.bgf1 = b1 != 0;
    l.content.bgf2 = b2 != 0;
    l.rate = static_cast<FrameRate>(rate);
    l.forward = forward != 0;
    l.startNanos = start;
    l.periodNanos = period;
    lock = l;
    return true;
}

}  // namespace orvane
