// The PC clock: UTC milliseconds and calendar seconds from one reading of the system clock,
// local time by the system's time zone.
#pragma once

#include "host.h"

namespace orvane {

class SystemClock final : public Clock {
  public:
    Reading Now() override;
    bool LocalTimeOfDay(std::int64_t epochSeconds, int& hour, int& minute, int& second) override;
};

}  // namespace orvane
