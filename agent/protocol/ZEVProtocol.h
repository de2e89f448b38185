// The collector protocol's start-up wiring.
//
// registerProtocol is its one registration call: the agent's start-up and the tests call it
// before any record is decoded; calling it again changes nothing. It makes the incoming-record
// dispatch build the request classes that a received record may be: types 1 to 13, 15 and 21.
// Types 0, 14, 16 to 20 and any other are left unknown (18, 19 and 20 are only sent).
//
// registerProtocol also registers the collector listener's creator with the agent's task
// table; the listener it makes admits collectors through the admission the agent installed
// with setAgentAdmission (seam of the library order: the agent, above, implements
// ZEVCollectorAdmission as ZEVAgentCollectorAdmission and installs it before it starts its
// tasks; without one every PING is answered "no server") and awaits a first record for the
// agent's socket receive timeout (ZEVConfigSource). createListener builds a listener (not
// started) from explicit values.
#pragma once

class ZEVCollectorAdmission;
class ZEVProfilerSocketMonitor;

class ZEVProtocol {
public:
    static const unsigned short DefaultCollectorSessionPort = 65535;

    static void registerProtocol();
    // The admission that listeners made by the registered creator use; null takes it away.
    // Answers the one it replaces. A listener keeps the admission it was made with: remove
    // it only after that listener is gone.
    static ZEVCollectorAdmission* setAgentAdmission(ZEVCollectorAdmission* admission);

    // A new listener, owned by the caller: a configured port of 0 (or outside 1 to 65535)
    // becomes 65535, and the first record of a connection is awaited for the socket receive
    // timeout, at most 60 seconds.
    static ZEVProfilerSocketMonitor* createListener(int collectorSessionPort, int socketReceiveTimeout,
                                                    ZEVCollectorAdmission* admission);
};
