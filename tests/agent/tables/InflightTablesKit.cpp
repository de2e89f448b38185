/*
 * Builds the in-flight and HTTP session fixture as collector frames. identity gives each request
 * frame its shared numbers, and the summary and detail builders add their own keys and texts on
 * top. inflightPoll puts the running request into every poll and adds a second request at poll 3.
 * fileFixture files polls 1 to 3 through proftables::filePoll, adding the HTTP session from poll 2
 * on.
 */
#include "InflightTablesKit.h"

namespace inflighttables {

const char* const RunningThread = "WebContainer : 5";
const long long RunningWorkId = 1234;
const char* const OtherThread = "WebContainer : 7";
const long long OtherWorkId = 1240;
const long long StartMillis = 1765000000000LL;  // 2025-12-06 05:46:40 UTC
const char* const CallArguments = "user=alice,token=Xq7RwTzK";
const char* const SessionId = "Zk3vQ9pLmXaB7cD:Ja2bc4dW";

namespace {
// The numbers every frame of a request carries: process, workload and identity.
std::map<int, long long> identity(unsigned pid, unsigned long time, const InflightRequest& r) {
    // Keys 1155 and 314 both take the run time, 1156 and 1157 both take the CPU total, and key 20
    // is the poll's time.
    return {{20, static_cast<long long>(time)}, {4, pid},  {700, 1}, {1153, r.workId},
            {1154, StartMillis},                {1155, r.runMillis}, {1156, r.cpuMillis},
            {1157, r.cpuMillis},                {314, r.runMillis}};
}
}  // namespace

Frame inflightSummary(unsigned pid, unsigned long time, const InflightRequest& r) {
    // The frame starts with the identity numbers. The map insert below keeps an existing key's
    // value, so a key present in both maps would keep the identity value.
    Frame f{64, identity(pid, time, r), {}};
    // Several values are integer fractions of the run time. At poll 3 (22500 ms) 707 is 11250, 717
    // is 2812 and 743 is 22. For the other request (500 ms) 741 is 1 and 743 is 0.
    const std::map<int, long long> more = {
        {1158, 0},   {1160, r.key1160}, {1161, 2},  {703, 1},   {704, r.runMillis},
        {706, 1},    {707, r.runMillis / 2}, {708, 2}, {709, r.runMillis / 4},
        {716, 3},    {717, r.runMillis / 8}, {736, 1}, {737, r.runMillis / 100}, {734, 1},
        {735, r.runMillis / 200}, {740, 1}, {741, r.runMillis / 400}, {742, 1}, {743, r.runMillis / 1000},  {1322, 7}, {1331, 11}, {1332, 13}};
    f.numbers.insert(more.begin(), more.end());
    f.texts = {{701, "DefaultApplication"}, {702, "/shop/report"}, {1150, r.thread},
               {1151, "POST"},              {1152, "10.1.4.21"},   {1159, "com/shop/ReportServlet.doPost"},
               {814, "POST /shop/report?year=2026"},                {1333, "ReportQueue"},
               {1323, "text1323"}, {1324, "text1324"}, {1325, "text1325"}, {1326, "text1326"},
               {1327, "text1327"}, {1328, "text1328"}, {1329, "text1329"}};
    return f;
}

Frame inflightDetail(unsigned pid, unsigned long time, const InflightRequest& r) {
    Frame f{65, identity(pid, time, r), {}};
    const std::map<int, long long> more = {{1162, 0}, {1163, 12}, {1165, 65536}, {1167, 250}};
    f.numbers.insert(more.begin(), more.end());
    f.texts = {{701, "DefaultApplication"}, {702, "/shop/report"}, {1150, r.thread},
               {1159, "com/shop/ReportServlet.doPost"}, {1164, "com/shop/db/Ledger.query"},
               {1166, CallArguments}};
    return f;
}

std::vector<Frame> inflightPoll(unsigned pid, int poll, unsigned long now) {
    // Poll 1 is dated 20 s before now, poll 2 10 s before, and poll 3 at now. poll is expected to
    // be 1 to 3.
    const unsigned long time = now - 10UL * static_cast<unsigned long>(3 - poll);
    // The running request: 2.5, 12.5 and 22.5 seconds, 1, 5 and 9 seconds of CPU.
    const InflightRequest running{RunningThread, RunningWorkId, 3, 2500 + 10000LL * (poll - 1),
                                  1000 + 4000LL * (poll - 1)};
    std::vector<Frame> frames = {inflightSummary(pid, time, running), inflightDetail(pid, time, running)};
    // The second request is only in the last poll, with 500 ms run and 100 ms CPU.
    if (poll == 3) {
        const InflightRequest other{OtherThread, OtherWorkId, 2, 500, 100};
        frames.push_back(inflightSummary(pid, time, other));
        frames.push_back(inflightDetail(pid, time, other));
    }
    return frames;
}

Frame httpSession(unsigned pid, int poll, unsigned long now) {
    // Poll 1 is dated 10 s before now and poll 2 at now. fileFixture passes its own poll minus
    // one, so these times coincide with in-flight polls 2 and 3.
    const unsigned long time = now - 10UL * static_cast<unsigned long>(2 - poll);
    return {33,
            {{20, static_cast<long long>(time)}, {21, 10}, {4, pid}, {700, 1}, {314, 10000},
             {773, poll == 1 ? 3 : 5}, {770, StartMillis}, {775, StartMillis + 10000LL * poll},
             {776, 1800}, {778, poll == 1 ? 1536 : 2560}, {779, 1}},
            {{701, "DefaultApplication"}, {702, "/shop/cart"}, {777, SessionId}, {771, "alice"},
             {772, "192.168.100.200:54321"}, {774, "ShopWeb"}}};
}

void fileFixture(ZEVApplicationServerBase& server, unsigned pid, unsigned long now) {
    for (int poll = 1; poll <= 3; ++poll) {
        std::vector<Frame> frames = inflightPoll(pid, poll, now);
        // The session's polls 1 and 2 go in with in-flight polls 2 and 3, under interval ids 2 and
        // 3.
        if (poll >= 2) frames.push_back(httpSession(pid, poll - 1, now));
        proftables::filePoll(server, frames, static_cast<unsigned>(poll));
    }
}

}  // namespace inflighttables
