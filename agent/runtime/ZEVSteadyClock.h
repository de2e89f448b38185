// The clock the agent times what it waits for and schedules by: status rounds, discoveries
// and name-cache refreshes, background polls, the on-demand cache's minimum interval, the
// PMI monitor's collections, profiler stop times and the patience after an operator's stop.
// It counts from an arbitrary origin and never goes back, so a step of the time of day (an
// operator's change, a time service's correction, a resumed virtual machine) neither holds a
// schedule back nor makes everything due at once. It runs on the clock the ZEVEvent waits run
// on. Times the agent shows or files (sample times, row columns, log lines, trace ids) stay
// on ZEVTime.
//
// Thread-safe, no locks. setSource replaces the clock process-wide for tests (null restores
// it) and answers the source it replaces; a replaced source must not go back either.
#pragma once

class ZEVSteadyClock {
public:
    typedef unsigned long (*Source)();

    // Whole seconds since the origin.
    static unsigned long seconds();
    // Milliseconds since the origin, for a schedule that whole seconds would make uneven; a
    // replaced source counts in whole seconds.
    static unsigned long long milliseconds();

    static Source setSource(Source source);
};
