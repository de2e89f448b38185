// What the in-flight and HTTP session table tests, benchmark and fuzzer share: the fixture
// polls of a server's data collector (three polls of one running request, which stays in
// flight, and one poll of a request that started on another thread; two polls of one HTTP
// session), as collector frames of the test peer's encoder (ProfilerTablesKit.h files them
// the way a poll does). Every poll is 10 seconds after the one before, the last at `now`.
#pragma once

#include "ProfilerTablesKit.h"

#include <string>
#include <vector>

namespace inflighttables {

using proftables::Frame;

// The request that runs through all three polls: thread "WebContainer : 5", work id 1234,
// key 1160 of 3, started StartMillis; its summary (type 64) and detail (type 65) per poll.
extern const char* const RunningThread;
extern const long long RunningWorkId;
// The request of the third poll only: thread "WebContainer : 7", work id 1240, key 1160 of 2.
extern const char* const OtherThread;
extern const long long OtherWorkId;
// The start time of the running request (Java milliseconds), its call arguments and the
// session id of the HTTP session.
extern const long long StartMillis;
extern const char* const CallArguments;
extern const char* const SessionId;

// The summary and detail frames of one request at a poll.
struct InflightRequest {
    std::string thread;
    long long workId;
    long long key1160;
    long long runMillis, cpuMillis;  // run time and CPU total so far
};
Frame inflightSummary(unsigned pid, unsigned long time, const InflightRequest& request);
Frame inflightDetail(unsigned pid, unsigned long time, const InflightRequest& request);

// Poll 1, 2 or 3 of the in-flight fixture.
std::vector<Frame> inflightPoll(unsigned pid, int poll, unsigned long now);
// Poll 1 or 2 of the HTTP session: the second has more objects and a later access.
Frame httpSession(unsigned pid, int poll, unsigned long now);

// Files the fixture's polls (interval ids 1, 2, 3) on the server.
void fileFixture(ZEVApplicationServerBase& server, unsigned pid, unsigned long now);

}  // namespace inflighttables
