// What the server-table tests, the console host and the table benchmark share: the
// fixture records of every table (realistic PMI records, two an interval apart), the
// application server's own records and minimal workload-analysis samples for its nested
// queries, a server of the later class whose collections a test sets, and the clean-up of
// the nine table managers. Everything runs on the calling thread.
#pragma once

#include "AppServerTestKit.h"

#include "agent/records/ZEVSample.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One table's fixture: two records of each resource, the first an interval before the
// second, and the golden image of the row of `goldenName` after the prefix's names and
// stamp (from int_time on): counters are the interval's growth, statistics the interval's
// mean, rates per 1000 seconds (per second for the local transactions' counters), -1 where
// the interval gives no value, then iltype and the reserved -1 columns.
struct ServerTableFixture {
    const char* table;
    int sampleType;
    unsigned rowSize;
    std::size_t nameOffset, nameWidth;
    const char* nameKeyword;                                  // the record's line that names the resource
    std::vector<std::pair<const char*, const char*>> records; // before, now
    const char* goldenName;
    const char* golden;
};

// The fixtures of the eight tables other than ZEVAPPSRV.
const std::vector<ServerTableFixture>& tableFixtures();

// Builds a record through the sample class of its type, stamps it with the time and an
// interval of 60 seconds and files it under the server.
void fileRecord(ZEVApplicationServerBase& server, int type, const char* record, unsigned long time, unsigned id);
// Files every fixture record, the first of each pair 60 seconds before `now`.
void fileFixtureRecords(ZEVApplicationServerBase& server, unsigned long now);

// A workload-analysis sample as the nested queries see it: a type, the anchor its type
// files under, and numeric keys.
class WorkloadSample : public ZEVSample {
public:
    WorkloadSample(int type, const char* name, std::map<int, long long> keys, unsigned long time)
        : type(type), name(name), keys(std::move(keys)) {
        saveNumericData(SampleTimeKey, static_cast<long long>(time));
    }
    WorkloadSample(const WorkloadSample&) = default;
    ZEVTransportableData* clone() const override { return new WorkloadSample(*this); }
    _SampleType getSampleType() const override { return static_cast<_SampleType>(type); }
    long long getNumericData(int key) const override {
        auto found = keys.find(key);
        return found != keys.end() ? found->second : ZEVSample::getNumericData(key);
    }
    // HTTP sessions of web application "bank", the overview and the in-flight requests of
    // process 4711.
    RWCollectable* getResourceAnchor() const override;

private:
    int type;
    std::string name;
    std::map<int, long long> keys;
};

// A server of the later class whose collections, collector connection and capture
// percents a test sets as the collector's commands would, and whose PMI collections find
// nothing new.
class TableServer : public ProbeServer {
public:
    TableServer(const char* name, _AppServerStatus status, unsigned pid) : ProbeServer(name, status, pid) {}
    int collectingWorkloadData() const override { return workload; }
    int collectingGCData() const override { return gc; }
    int collectingHeapData() const override { return heap; }
    int collectingLockAnalysisData() const override { return lockAnalysis; }
    int isConnectedWithProfiler() const override { return connected; }
    // A request's fresh collection finds the samples the test filed.
    unsigned takeSampleFromEPM(const ZEVResourceAnchor*) override { return 0; }
    void setCapturePercents(int workloadPercent, int heapPercent) {
        workloadCapturePercent = workloadPercent;
        heapCapturePercent = heapPercent;
    }
    int workload = 0, gc = 0, heap = 0, lockAnalysis = 0, connected = 0;
};

// Files the server's own two records (with the roll-up totals and the process CPU time the
// PMI monitor adds), 60 seconds apart, the second at `now`.
void fileOwnRecords(ZEVApplicationServerBase& server, unsigned long now);
// Files two HTTP sessions (the second without key 778), two overview samples of one anchor
// (the second stands: 40 created, 8 tracked, 9 sessions) and three in-flight requests.
void fileWorkloadSamples(ZEVApplicationServerBase& server, unsigned long now);

// Deletes the nine managers registerTables and loadTables made (after FrameworkTest::Reset,
// before ZEVTableLoader::reset).
void deleteServerTableManagers();
