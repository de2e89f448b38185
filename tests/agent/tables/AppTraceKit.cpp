/*
 * Helpers for tests that run an agent monitoring one application server with an application-trace
 * directory. SetUp starts the agent, routes each product event its collector pushes into
 * mutex-guarded message and source lists, and loads the trace tables. TearDown undoes those steps
 * before the base teardown runs. Tests write trace files with writeTrace, read back the collected
 * messages and their source-file stems, and query the ZEVAPPTR table through recordRows.
 * traceRecord builds one '#'-separated trace line, and recordOf cuts fields out of a fixed-width
 * result row.
 */
#include "AppTraceKit.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVProductEventCollector.h"
#include "agent/runtime/ZEVProductEventSample.h"
#include "agent/tables/ZEVAppTraceTables.h"
#include "agent/core/ZEVTableLoader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

void AppTraceAgent::SetUp() {
    AppServerAgent::SetUp();
    traces = dir + "/traces";
    std::filesystem::create_directories(traces);
    // The traces directory is created first, then passed to the agent as its AppTraceDirectory.
    startAgent("<MonitorAppServer Name=\"server1\"/>\n", "", "AppTraceDirectory=\"" + traces + "\"");
    agent->getProductEventCollector()->setPushHook(&recordMessage, this);
    FrameworkTest::Reset();
    ZEVAppTraceTables::registerTables();
    // The tables are registered before loading, and loadTables must report that two were loaded.
    ASSERT_EQ(ZEVTableLoader::loadTables(), 2);
}

void AppTraceAgent::TearDown() {
    // The hook is detached first, and only if an agent was started, so recordMessage gets no
    // further events while the rest of the teardown runs.
    if (agent) agent->getProductEventCollector()->setPushHook(nullptr, nullptr);
    FrameworkTest::Reset();
    ZEVAppTraceTables::group().releaseManagers();
    ZEVTableLoader::reset();
    ZEVApplicationServerBase::setTraceSummaryReader(nullptr);
    AppServerAgent::TearDown();
}

void AppTraceAgent::writeTrace(const std::string& name, const std::string& text, long long modified) const {
    const std::string path = tracePath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // A `modified` of 0 leaves the file times as written; otherwise both the access and
    // modification times are set to `modified` seconds.
    if (modified) {
        struct timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
        EXPECT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0)) << path;
    }
}

std::vector<std::string> AppTraceAgent::messages() {
    std::lock_guard<std::mutex> hold(mutex);
    return logged;
}

std::vector<std::string> AppTraceAgent::messageSources() {
    std::lock_guard<std::mutex> hold(mutex);
    return sources;
}

// Static callback: `user` is the AppTraceAgent passed to setPushHook. Each event adds "<msgId>
// <desc>" and the stem of its file name, so "/x/trace1.log" adds "trace1".
ZEVReturnCode AppTraceAgent::recordMessage(const ZEVProductEventSample& event, void* user) {
    auto* self = static_cast<AppTraceAgent*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->logged.push_back(std::string(event.getMsgId().data()) + " " + event.getMsgDesc().data());
    self->sources.push_back(std::filesystem::path(event.getFile().data()).stem().string());
    return ZEVReturnCode();
}

// Filters on TRACE_ID equal to traceId, adds parma only when it is non-empty, and returns an empty
// list if the open fails.
std::vector<std::string> AppTraceAgent::recordRows(int traceId, const std::string& parma) {
    RequestDetail detail;
    detail.AddIntegerPredicate("TRACE_ID", INTF_EQ, traceId);
    if (!parma.empty()) detail.AddParma(parma);
    auto request = FrameworkTest::Open("ZEVAPPTR", detail);
    EXPECT_TRUE(request && request->TakeSample());
    return request ? request->Rows() : std::vector<std::string>();
}

std::string traceRecord(const std::string& thread, const std::string& time, int event, int level,
                        const std::string& className, const std::string& method, const std::string& parms,
                        const std::string& addr) {
    // Fields are joined by '#' around a fixed object, user and trailing newline;
    // traceRecord("t1","12:00",1,2,"C","m","p","a") gives
    // "t1#12:00#1#2#C#m#Cart@1a2b#p#alice#a\n".
    return thread + "#" + time + "#" + std::to_string(event) + "#" + std::to_string(level) + "#" + className + "#" +
           method + "#Cart@1a2b#" + parms + "#alice#" + addr + "\n";
}

RecordRow recordOf(const std::string& row) {
    // Reads fields at fixed offsets of the row: two 128-byte text columns, trimmed, and three
    // integers; the row must be long enough for the largest offset.
    return RecordRow{trimmed(row.substr(536, 128)), integerAt(row, 664), integerAt(row, 928), integerAt(row, 668),
                     trimmed(row.substr(800, 128))};
}
