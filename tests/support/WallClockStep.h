// Steps the time of day that the code under test reads (RWTime, and so ZEVTime) for the life
// of the object, as a time service's correction, an operator or a resumed virtual machine
// steps the system clock; the clock is restored after. The steady clock is left alone.
// One at a time per process.
#pragma once

#include "platform/rw/RWTime.h"

class WallClockStep {
public:
    explicit WallClockStep(long long seconds = 0) { RWTime::setClockStep(seconds); }
    ~WallClockStep() { RWTime::setClockStep(0); }
    WallClockStep(const WallClockStep&) = delete;
    WallClockStep& operator=(const WallClockStep&) = delete;

    // The time of day is `seconds` off the system clock from now on (negative: behind it).
    void to(long long seconds) { RWTime::setClockStep(seconds); }
};
