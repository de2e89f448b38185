// A table that exists only in tests, ZVT.ROADTEST, whose agent answers a request the way
// every table agent does: it reads the filter (ORIGINNODE, NAME and VALUE, and PARMA with a
// keyword table over plain, rate and percent keys), builds a query anchor of the sample type
// the test chose, asks the agent's road once per subnode (once with the ORIGINNODE value for
// a history request), reports a failed pass and replays a sorted collection up to its row
// limit. Each row shows the server's subnode, the sample's resource name and its value, rate
// and percent. What the agent saw is kept for the test.
//
// Also here: RowSample (a sample over one plain, one counter and one percent key with its
// base) and RoadServer (a recording server whose fresh samples answer a chosen code, or are
// asked of the agent's PMI collector, and whose background collection and PMI collector the
// test switches).
#pragma once

#include "AppServerTestKit.h"
#include "agent/core/ZEVAgent.h"
#include "agent/records/ZEVSample.h"

#include <mutex>
#include <string>
#include <vector>

struct roadtest_data_t {
    char originnode[32];
    char name[32];
    int value;
    int rate;
    int percent;
};

// A sample of one named resource that covers an interval of 10 seconds, so its rate and
// percent are computed without a previous sample.
class RowSample : public ZEVSample {
public:
    static constexpr int ValueKey = 12;    // plain
    static constexpr int RateKey = 240;    // counter
    static constexpr int PercentKey = 305; // percent of BaseKey
    static constexpr int BaseKey = 314;

    RowSample(int type, const char* name, long long value, long long count = 0, long long percentTotal = 0,
              long long base = 1);
    RowSample(const RowSample& other) = default;
    ~RowSample() override = default;
    ZEVTransportableData* clone() const override { return new RowSample(*this); }
    _SampleType getSampleType() const override { return static_cast<_SampleType>(type); }
    int isIntervalSample() const override { return 1; }
    const int* getKeyPlacementArray() const override;
    RWCollectable* getResourceAnchor() const override;
    RWCString getResourceName() const override { return RWCString(name.c_str()); }

    int type;
    std::string name;
};

class RoadServer : public RecordingServer {
public:
    RoadServer(const char* name, _AppServerStatus status) : RecordingServer(name, status, MonitoredServerType) {}
    unsigned takeSampleFromEPM(const ZEVResourceAnchor* query) override;
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query) override;
    int runningBackgroundEPMCollection() const override { return backgroundPMI; }
    int isConnectedWithProfiler() const override { return connected.load(); }
    unsigned long long getProfilerConnectionIdentity() const override { return connected.load() ? connection.load() : 0; }
    int collectingPMIData() const override { return pmiEnabled; }
    int collectingGCData() const override { return gcEnabled; }
    int collectingHeapData() const override { return heapEnabled; }
    // The status alone, without the steps of setStatus.
    void setServerStatus(_AppServerStatus value) { status = value; }
    // The process alone, without the steps of setProcessId.
    void setProcess(unsigned pid) { processId = pid; }

    ~RoadServer() override { stopProfilerMonitorThread(1); }
    // What the test said the fresh sample changes meanwhile.
    void afterFreshSample();

    // Runs the real profiler monitor, collecting every `interval` seconds, or (0) ends it.
    // With no collector connected the monitor never polls; it ends through the real stop,
    // which also runs when the server goes without being switched off.
    void collectProfilerInBackground(int interval) {
        if (interval == 0) {
            stopProfilerMonitorThread(1);
            profilerSampleInterval = 0;
            return;
        }
        // Set before the thread starts (and so before it reads it).
        profilerSampleInterval = interval;
        ZEVApplicationServerBase::startProfilerMonitorThread();
    }

    unsigned freshRc = 0;
    // A PMI fresh sample is asked of the agent's PMI collector, as the server's own would be,
    // rather than answered with freshRc.
    bool askPMICollector = false;
    // Whether a data collector is connected, and the identity of its connection; and, once a
    // fresh sample has answered, what the connection, the status and PMI have become meanwhile
    // (-1: as they were; connectedAfter 0 gone, 1 still the same connection, 2 another
    // connection admitted in its place).
    std::atomic<int> connected{0};
    std::atomic<unsigned long long> connection{1};
    int connectedAfter = -1;
    int statusAfter = -1;
    int pmiEnabledAfter = -1;
    int backgroundPMI = 0;
    int pmiEnabled = 1;
    std::atomic<int> gcEnabled{0};
    std::atomic<int> heapEnabled{0};
    std::atomic<int> freshSamples{0};
};

namespace RoadTestTable {
struct Pass {
    std::string subnode;
    unsigned rc;
};
struct Argument {
    std::string title;
    std::string value;
};
struct Seen {
    std::vector<Pass> passes;
    std::string originnode, name, value;  // the filter targets after extractFilterInfo
    bool hadExtendedFilter = false;
    bool traceEntry = false;               // an entry was created
    std::vector<Argument> arguments;       // of the entry
};

// Registers the table (again after FrameworkTest::Reset).
void registerTable();
// The sample type the next requests ask for, and whether they dump predicates to the trace.
void setSampleType(int type);
void setTraceSwitch(int traceSwitch);
// What the last request saw.
Seen lastSeen();
// The rows of a request, one per inserted row.
std::vector<roadtest_data_t> rowsOf(const std::vector<std::string>& rows);
std::string text(const char* field, std::size_t width);
}  // namespace RoadTestTable
