/*
 * Converts timecodes to and from a running frame count within one day, and to and from
 * eleven-character text. Arithmetic goes through the count: a timecode becomes a number, frames
 * are added, and the number becomes a timecode again, wrapped at midnight. The functions keep no
 * state between calls, and parsing checks only the text's shape, leaving range checks against a
 * frame rate to the validity test.
 */
#include "timecode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace orvane {

std::string RateText(FrameRate rate) {
    switch (rate) {
        case FrameRate::k23_976:
            return "23.976fps";
        case FrameRate::k24:
            return "24fps";
        case FrameRate::k25:
            return "25fps";
        case FrameRate::k29_97:
            return "29.97fps";
        case FrameRate::k30:
            break;
    }
    return "30fps";
}

std::int64_t FrameOfDay(const Timecode& t, int framesPerSecond) {
    const std::int64_t minutes = std::int64_t{t.hours} * 60 + t.minutes;
    std::int64_t n = (minutes * 60 + t.seconds) * framesPerSecond + t.frames;
    if (CountsDropFrames(t, framesPerSecond)) {
        // Two numbers are skipped in each minute except every tenth, so 00:10:00;00 at 30 gives
        // 18000 - 2 * (10 - 1) = 17982.
        n -= 2 * (minutes - minutes / 10);
    }
    return n;
}

Timecode FromFrameOfDay(std::int64_t n, int framesPerSecond, bool dropFrame) {
    const std::int64_t day = FramesPerDay(framesPerSecond, dropFrame);
    // The second modulo brings negative counts into range, so -1 becomes the day's last frame.
    n = (n % day + day) % day;
    if (dropFrame && framesPerSecond == 30) {
        // Ten minutes hold 17982 numbers, a minute after the first of them 1798.
        const std::int64_t tens = n / 17982;
        const std::int64_t rest = n % 17982;
        // Puts the skipped numbers back so that plain division works below. For n = 1800, tens is
        // 0 and (1800 - 2) / 1798 is 1, giving 1802, which reads 00:01:00;02; 1799 stays as it is
        // and reads 00:00:59;29.
        n += 18 * tens + (rest < 2 ? 0 : 2 * ((rest - 2) / 1798));
    }
    Timecode t;
    t.hours = static_cast<int>(n / (3600LL * framesPerSecond) % 24);
    t.minutes = static_cast<int>(n / (60LL * framesPerSecond) % 60);
    t.seconds = static_cast<int>(n / framesPerSecond % 60);
    t.frames = static_cast<int>(n % framesPerSecond);
    t.dropFrame = dropFrame;
    return t;
}

Timecode Step(const Timecode& t, int framesPerSecond, std::int64_t frames) {
    return FromFrameOfDay(FrameOfDay(t, framesPerSecond) + frames, framesPerSecond, t.dropFrame);
}

bool IsValid(const Timecode& t, int framesPerSecond) {
    return t.hours >= 0 && t.hours < 24 && t.minutes >= 0 && t.minutes < 60 && t.seconds >= 0 &&
           t.seconds < 60 && t.frames < framesPerSecond &&
           t.frames >=
               FirstFrameOfSecond(t.minutes, t.seconds, CountsDropFrames(t, framesPerSecond));
}

std::string Text(const Timecode& t) {
    // Two digits each, set directly (formatting every frame's text twice with snprintf was
    // measurable in a file decode); anything else through snprintf.
    const int fields[4] = {t.hours, t.minutes, t.seconds, t.frames};
    if (std::all_of(std::begin(fields), std::end(fields),
                    [](int v) { return v >= 0 && v < 100; })) {
        const char separators[3] = {':', ':', t.dropFrame ? ';' : ':'};
        char text[11];
        for (int k = 0; k < 4; ++k) {
            text[3 * k] = static_cast<char>('0' + fields[k] / 10);
            text[3 * k + 1] = static_cast<char>('0' + fields[k] % 10);
            if (k < 3) {
                text[3 * k + 2] = separators[k];
            }
        }
        // The array has no terminating null, so the length must be passed.
        return std::string(text, 11);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", t.hours, t.minutes, t.seconds,
                  t.dropFrame ? ';' : ':', t.frames);
    return text;
}

// Values such as 99:99:99:99 parse, since no frame rate is known here; only digits and separators
// are checked.
std::optional<Timecode> ParseText(const std::string& text) {
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' ||
        (text[8] != ':' && text[8] != ';')) {
        return std::nullopt;
    }
    int fields[4];
    for (int i = 0; i < 4; ++i) {
        const char high = text[static_cast<std::size_t>(3 * i)];
        const char low = text[static_cast<std::size_t>(3 * i + 1)];
        if (high < '0' || high > '9' || low < '0' || low > '9') {
            return std::nullopt;
        }
        fields[i] = (high - '0') * 10 + (low - '0');
    }
    return Timecode{fields[0], fields[1], fields[2], fields[3], text[8] == ';'};
}

}  // namespace orvane
