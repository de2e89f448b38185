// What the application trace table tests share: an agent whose AppTraceDirectory is a
// temporary folder, the two tables registered and loaded, trace files written in the
// format the data collector writes, and the numbered messages the agent logs.
#pragma once

#include "AppServerTestKit.h"
#include "RowBytes.h"

#include "agent/tables/ZEVAPPTFTable.h"
#include "agent/tables/ZEVAPPTRTable.h"

#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

class AppTraceAgent : public AppServerAgent {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of a name in the trace directory.
    std::string tracePath(const std::string& name) const { return traces + "/" + name; }
    // Writes a file of the trace directory, modified at the given second (0: now).
    void writeTrace(const std::string& name, const std::string& text, long long modified = 0) const;
    // The messages logged since the test began, "ZEV0030E ..." each.
    std::vector<std::string> messages();
    // The source file (its name, no folder or ending) each of those messages names as its place.
    std::vector<std::string> messageSources();

    // ZEVAPPTR's rows for a trace id, with the PARMA given (none when empty).
    std::vector<std::string> recordRows(int traceId, const std::string& parma = "");

    std::string traces;

private:
    static ZEVReturnCode recordMessage(const ZEVProductEventSample& event, void* user);
    std::mutex mutex;
    std::vector<std::string> logged;
    std::vector<std::string> sources;
};

// One record line as the collector writes it.
std::string traceRecord(const std::string& thread, const std::string& time, int event, int level = 0,
                        const std::string& className = "com.shop.Cart", const std::string& method = "doGet",
                        const std::string& parms = "(id=1)", const std::string& addr = "0x1a2b");

// Fields of a ZEVAPPTR row.
struct RecordRow {
    std::string thread;
    int time;
    int event;
    int level;
    std::string method;
};
RecordRow recordOf(const std::string& row);
