// The parameters of one monitored application server: profiler and workload-analysis
// collection settings, log-scan and retention values, the historical-collection flags,
// exclusion, subnode alias and the users allowed to issue Take Action commands.
//
// The parameter store owns every set: the default set "All Application Servers default"
// (built-in defaults changed by the file's root) and one set per "MonitorAppServer" element,
// each made as a copy of the default set. Sets are written only while the file is read and
// are read without a lock afterwards.
#pragma once

#include "agent/config/ZEVParmRow.h"
#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <cstddef>

class ZEVAppServerConfigParms : public ZEVCollectable {
public:
    // All texts empty, no masks, the name from the argument (null leaves it empty). The
    // numbers are given by applyDefaults (the default set) or by copying (every other set).
    explicit ZEVAppServerConfigParms(const char* name);
    // Builds empty members, then assigns `other` field by field.
    ZEVAppServerConfigParms(const ZEVAppServerConfigParms& other);
    // Copies every field through the other's getter and this set's setter; the masks are
    // appended as copies and the flag word is recomputed from the historical text.
    ZEVAppServerConfigParms& operator=(const ZEVAppServerConfigParms& other);
    ~ZEVAppServerConfigParms() override;

    RWClassID isA() const override { return 32734; }
    // Same class and the same name, letter case included.
    bool isEqual(const RWCollectable* other) const override;

    // The values the store gives the default set (ParmTable's defaults).
    void applyDefaults();

    // Take Action users: the list is parsed at commas into masks matched without regard to
    // case; a null text changes nothing.
    void setTakeActionAuthUsers(const char* users);
    // Appends a copy of each mask of the list.
    void setTakeActionAuthUsers(const RWSlistCollectables* masks);
    const RWSlistCollectables* getTakeActionAuthUsers() const { return &takeActionAuthUsers; }
    // The masks' texts joined by commas, into `output`; answers its data.
    const char* getTakeActionAuthUsers(RWCString* output) const;
    // 1 when the user matches a mask, else 0. An empty list refuses everyone.
    int isAuthorized(const char* user) const;

    // Takes a valid historical-collection text and its flag word; an invalid text logs
    // message 98 and changes nothing; a null text changes nothing.
    void setHistoricalCollection(const char* text);
    unsigned getHistoricalCollection() const { return historicalCollection; }
    const char* getHistoricalCollectionString() const { return historicalCollectionString.data(); }

    void setName(const char* v) { set(name, v); }
    void setExclude(const char* v) { set(exclude, v); }
    void setJVMProfilerCollect(const char* v) { set(jvmProfilerCollect, v); }
    void setJVMProfilerCollectClasses(const char* v) { set(jvmProfilerCollectClasses, v); }
    void setJVMProfilerIgnoreMethods(const char* v) { set(jvmProfilerIgnoreMethods, v); }
    void setCollectWorkloadClassType(const char* v) { set(collectWorkloadClassType, v); }
    void setCollectWorkloadClassName(const char* v) { set(collectWorkloadClassName, v); }
    void setExceptionWorkloadName(const char* v) { set(exceptionWorkloadName, v); }
    void setSubnodeAliasName(const char* v) { set(subnodeAliasName, v); }
    void setCollectHeapLevel(const char* v) { set(collectHeapLevel, v); }
    void setCollectHeapClasses(const char* v) { set(collectHeapClasses, v); }
    void setJVMProfilerCPUSampleInterval(int v) { jvmProfilerCPUSampleInterval = v; }
    void setJVMProfilerSampleInterval(int v) { jvmProfilerSampleInterval = v; }
    void setJVMProfilerCollectStopAfter(int v) { jvmProfilerCollectStopAfter = v; }
    void setExceptionWorkloadMax(int v) { exceptionWorkloadMax = v; }
    void setExceptionWorkloadMinRespTime(int v) { exceptionWorkloadMinRespTime = v; }
    void setMinimumSamplingInterval(int v) { minimumSamplingInterval = v; }
    void setRetainHistory(int v) { retainHistory = v; }
    void setStatisticInterval(int v) { statisticInterval = v; }
    void setInflightThresholdValue(int v) { inflightThresholdValue = v; }
    void setWorkloadCapturePercent(int v) { workloadCapturePercent = v; }
    void setHeapCapturePercent(int v) { heapCapturePercent = v; }
    void setMonitorAccessCollectionLevel(int v) { monitorAccessCollectionLevel = v; }
    void setMonitorAccessCollectionMinCost(int v) { monitorAccessCollectionMinCost = v; }
    void setCollectWorkloadMaxDepth(int v) { collectWorkloadMaxDepth = v; }
    void setCollectWorkloadAllCalls(int v) { collectWorkloadAllCalls = v; }
    void setGCCollectAction(int v) { gcCollectAction = v; }
    void setGCCollectPollFrequency(int v) { gcCollectPollFrequency = v; }
    void setLogScanInterval(int v) { logScanInterval = v; }
    void setRetainLogFileEvents(int v) { retainLogFileEvents = v; }
    void setGCCollectDiscard(int v) { gcCollectDiscard = v; }
    void setGCCollectMaxRecords(int v) { gcCollectMaxRecords = v; }

    const char* getName() const { return name.data(); }
    const char* getExclude() const { return exclude.data(); }
    const char* getJVMProfilerCollect() const { return jvmProfilerCollect.data(); }
    const char* getJVMProfilerCollectClasses() const { return jvmProfilerCollectClasses.data(); }
    const char* getJVMProfilerIgnoreMethods() const { return jvmProfilerIgnoreMethods.data(); }
    const char* getCollectWorkloadClassType() const { return collectWorkloadClassType.data(); }
    const char* getCollectWorkloadClassName() const { return collectWorkloadClassName.data(); }
    const char* getExceptionWorkloadName() const { return exceptionWorkloadName.data(); }
    const char* getSubnodeAliasName() const { return subnodeAliasName.data(); }
    const char* getCollectHeapLevel() const { return collectHeapLevel.data(); }
    const char* getCollectHeapClasses() const { return collectHeapClasses.data(); }
    int getJVMProfilerCPUSampleInterval() const { return jvmProfilerCPUSampleInterval; }
    int getJVMProfilerSampleInterval() const { return jvmProfilerSampleInterval; }
    int getJVMProfilerCollectStopAfter() const { return jvmProfilerCollectStopAfter; }
    int getExceptionWorkloadMax() const { return exceptionWorkloadMax; }
    int getExceptionWorkloadMinRespTime() const { return exceptionWorkloadMinRespTime; }
    int getMinimumSamplingInterval() const { return minimumSamplingInterval; }
    int getRetainHistory() const { return retainHistory; }
    int getStatisticInterval() const { return statisticInterval; }
    int getInflightThresholdValue() const { return inflightThresholdValue; }
    int getWorkloadCapturePercent() const { return workloadCapturePercent; }
    int getHeapCapturePercent() const { return heapCapturePercent; }
    int getMonitorAccessCollectionLevel() const { return monitorAccessCollectionLevel; }
    int getMonitorAccessCollectionMinCost() const { return monitorAccessCollectionMinCost; }
    int getCollectWorkloadMaxDepth() const { return collectWorkloadMaxDepth; }
    int getCollectWorkloadAllCalls() const { return collectWorkloadAllCalls; }
    int getGCCollectAction() const { return gcCollectAction; }
    int getGCCollectPollFrequency() const { return gcCollectPollFrequency; }
    int getLogScanInterval() const { return logScanInterval; }
    int getRetainLogFileEvents() const { return retainLogFileEvents; }
    int getGCCollectDiscard() const { return gcCollectDiscard; }
    int getGCCollectMaxRecords() const { return gcCollectMaxRecords; }

    // Every per-server parameter, in printout order (the header row first).
    static const ZEVParmRow<ZEVAppServerConfigParms> ParmTable[];
    static const std::size_t ParmTableSize;

private:
    static void set(RWCString& field, const char* value) {
        if (value) field = value;
    }

    RWCString name;
    RWCString exclude;
    RWCString jvmProfilerCollect;
    RWCString jvmProfilerCollectClasses;
    RWCString jvmProfilerIgnoreMethods;
    RWCString collectWorkloadClassType;
    RWCString collectWorkloadClassName;
    RWCString exceptionWorkloadName;
    RWCString subnodeAliasName;
    RWCString collectHeapLevel;
    RWCString collectHeapClasses;
    RWCString historicalCollectionString;
    RWSlistCollectables takeActionAuthUsers;  // of ZEVStringMask, owned
    int jvmProfilerCPUSampleInterval = 0;
    int jvmProfilerSampleInterval = 0;
    int jvmProfilerCollectStopAfter = 0;
    int exceptionWorkloadMax = 0;
    int exceptionWorkloadMinRespTime = 0;
    int minimumSamplingInterval = 0;
    int retainHistory = 0;
    int statisticInterval = 0;
    int inflightThresholdValue = 0;
    int workloadCapturePercent = 0;
    int heapCapturePercent = 0;
    int monitorAccessCollectionLevel = 0;
    int monitorAccessCollectionMinCost = 0;
    int collectWorkloadMaxDepth = 0;
    unsigned historicalCollection = 0;
    int collectWorkloadAllCalls = 0;
    int gcCollectAction = 0;
    int gcCollectPollFrequency = 0;
    int logScanInterval = 0;
    int retainLogFileEvents = 0;
    int gcCollectDiscard = 0;
    int gcCollectMaxRecords = 0;
};
