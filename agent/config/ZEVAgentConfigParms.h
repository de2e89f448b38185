// The agent-wide parameters: identity, ports, intervals of the PMI data collector, the
// WebSphere installation, the in-process JVM's options and log, security property files and
// a few retention bounds. A plain holder: one setter and one getter per field, no checks.
//
// The parameter store holds the one instance, gives it its defaults (ParmTable) and sets it
// while it reads the parameter file; afterwards it is read-only and read without a lock.
#pragma once

#include "agent/config/ZEVParmRow.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWCString.h"

#include <cstddef>

class ZEVAgentConfigParms : public ZEVMemoryManager {
public:
    // Texts empty; numbers are given by applyDefaults.
    ZEVAgentConfigParms();
    ~ZEVAgentConfigParms() override;
    ZEVAgentConfigParms(const ZEVAgentConfigParms&) = delete;
    ZEVAgentConfigParms& operator=(const ZEVAgentConfigParms&) = delete;

    // Sets every number, and every text whose default is not empty, to its default.
    void applyDefaults();

    // Text setters copy the text and ignore null; number setters store the value unchanged.
    void setAgentId(const char* v) { set(agentId, v); }
    void setWASAppServerRoot(const char* v) { set(wasAppServerRoot, v); }
    void setWAS5AppServerRoots(const char* v) { set(was5AppServerRoots, v); }
    void setWASInstanceRoot(const char* v) { set(wasInstanceRoot, v); }
    void setAppTraceDirectory(const char* v) { set(appTraceDirectory, v); }
    void setJVMExtraOptions(const char* v) { set(jvmExtraOptions, v); }
    void setSasServerProps(const char* v) { set(sasServerProps, v); }
    void setSasClientProps(const char* v) { set(sasClientProps, v); }
    void setSoapClientProps(const char* v) { set(soapClientProps, v); }
    void setLogScanDateFormat(const char* v) { set(logScanDateFormat, v); }
    void setJavaLogFileName(const char* v) { set(javaLogFileName, v); }
    void setConfigNodeName(const char* v) { set(configNodeName, v); }
    void setDiscoverInterval(int v) { discoverInterval = v; }
    void setCollectorSessionPort(int v) { collectorSessionPort = v; }
    void setNamingServerPort(int v) { namingServerPort = v; }
    void setRetainProductEvents(int v) { retainProductEvents = v; }
    void setTimeBetweenPings(int v) { timeBetweenPings = v; }
    void setTimeRefreshNameCache(int v) { timeRefreshNameCache = v; }
    void setVersion(int v) { version = v; }
    void setExceptionWorkloadHistoricalMax(int v) { exceptionWorkloadHistoricalMax = v; }
    void setSocketReceiveTimeout(int v) { socketReceiveTimeout = v; }
    void setMaxReferenceSearchTime(int v) { maxReferenceSearchTime = v; }
    void setAESConfigFileName(const char* v) { set(aesConfigFileName, v); }

    const char* getAgentId() const { return agentId.data(); }
    const char* getWASAppServerRoot() const { return wasAppServerRoot.data(); }
    const char* getWAS5AppServerRoots() const { return was5AppServerRoots.data(); }
    const char* getWASInstanceRoot() const { return wasInstanceRoot.data(); }
    const char* getAppTraceDirectory() const { return appTraceDirectory.data(); }
    const char* getJVMExtraOptions() const { return jvmExtraOptions.data(); }
    const char* getSasServerProps() const { return sasServerProps.data(); }
    const char* getSasClientProps() const { return sasClientProps.data(); }
    const char* getSoapClientProps() const { return soapClientProps.data(); }
    const char* getLogScanDateFormat() const { return logScanDateFormat.data(); }
    const char* getJavaLogFileName() const { return javaLogFileName.data(); }
    const char* getConfigNodeName() const { return configNodeName.data(); }
    int getDiscoverInterval() const { return discoverInterval; }
    int getCollectorSessionPort() const { return collectorSessionPort; }
    int getNamingServerPort() const { return namingServerPort; }
    int getRetainProductEvents() const { return retainProductEvents; }
    int getTimeBetweenPings() const { return timeBetweenPings; }
    int getTimeRefreshNameCache() const { return timeRefreshNameCache; }
    int getVersion() const { return version; }
    int getExceptionWorkloadHistoricalMax() const { return exceptionWorkloadHistoricalMax; }
    int getSocketReceiveTimeout() const { return socketReceiveTimeout; }
    int getMaxReferenceSearchTime() const { return maxReferenceSearchTime; }
    const char* getAESConfigFileName() const { return aesConfigFileName.data(); }

    // Every agent-wide parameter, in printout order.
    static const ZEVParmRow<ZEVAgentConfigParms> ParmTable[];
    static const std::size_t ParmTableSize;

private:
    static void set(RWCString& field, const char* value) {
        if (value) field = value;
    }

    RWCString agentId;
    RWCString wasAppServerRoot;
    RWCString was5AppServerRoots;
    RWCString wasInstanceRoot;
    RWCString appTraceDirectory;
    RWCString jvmExtraOptions;
    RWCString sasServerProps;
    RWCString sasClientProps;
    RWCString soapClientProps;
    RWCString logScanDateFormat;
    RWCString javaLogFileName;
    RWCString configNodeName;
    int discoverInterval;
    int collectorSessionPort;
    int namingServerPort;
    int retainProductEvents;
    int timeBetweenPings;
    int timeRefreshNameCache;
    int version;
    int exceptionWorkloadHistoricalMax;
    int socketReceiveTimeout;
    int maxReferenceSearchTime;
    RWCString aesConfigFileName;
};
