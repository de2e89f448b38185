// A collection request to the PMI data collector: what to collect (the 64-bit collection
// type) and for which server and resource, on top of the blocking result queue. The
// subclasses fix the type for the kinds of data that need more names; every other type is a
// plain request (type, server, optional resource name). A null name leaves its field empty.
//
// Ownership and locking are the result queue's (EPMAsynchronousCollectionRequest.h); the
// names never change after construction and are read without a lock, the counts of cut texts
// and the PMI-not-enabled mark are atomic.
#pragma once

#include "agent/pmi/EPMAsynchronousCollectionRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "platform/rw/RWCString.h"

#include <atomic>

class ZEVEPMDataCollector::EPMCollectionRequest : public EPMAsynchronousCollectionRequest {
public:
    // Single bits, except EPMAllPMIData (bits 0 to 34); the collector compares whole values.
    enum _CollectionType : long long {
        EPMAppServerData = 0x1LL,
        EPMContainerData = 0x2LL,
        EPMTransactionData = 0x4LL,
        EPMObjectPoolData = 0x8LL,
        EPMEJBData = 0x10LL,
        EPMEJBMethodData = 0x20LL,
        EPMDBConnectionPoolData = 0x40LL,
        EPMWebApplicationData = 0x80LL,
        EPMServletData = 0x100LL,
        EPMPing = 0x10000LL,
        EPMSetInstrumentationLevel = 0x20000LL,
        EPMConfigurationSetup = 0x200000LL,
        EPMCacheData = 0x4000000LL,
        EPMCacheTemplateData = 0x8000000LL,
        EPMJ2CPoolData = 0x10000000LL,
        EPMORBData = 0x20000000LL,
        EPMORBInterceptorData = 0x40000000LL,
        EPMServletSessionsData = 0x80000000LL,
        EPMThreadPoolData = 0x100000000LL,
        EPMWLMServerData = 0x200000000LL,
        EPMWLMClientData = 0x400000000LL,
        EPMAllPMIData = 0x7FFFFFFFFLL,
        EPMRestartApps = 0x1000000000LL,
        EPMDiscoverServers = 0x2000000000LL
    };

    EPMCollectionRequest(long long type, const char* applicationServerName,
                         const char* resourceName = nullptr);
    ~EPMCollectionRequest() override;

    long long getType() const { return type; }
    const char* getApplicationServerName() const { return applicationServerName.data(); }
    const char* getResourceName() const { return resourceName.data(); }

    // Queues the sample a PMI row of the sample type makes (none for a type without a class;
    // answers whether one was queued). Its texts keep ZEVSample::MaxReceivedTextLength bytes
    // at most; the samples cut so and the bytes passed over are counted for the requester,
    // who reads them once get() has answered null.
    bool insertRow(int sampleType, const char* row);
    unsigned long getSamplesWithTextsCut() const { return samplesWithTextsCut.load(std::memory_order_relaxed); }
    unsigned long long getTextBytesCut() const { return textBytesCut.load(std::memory_order_relaxed); }

    // The cell answered that the server's PMI is not enabled (the client's message 115): its
    // whole answer for the server, though the request ends with 61 (or 31) as a Java exception
    // does. Set by the collector thread before the request completes.
    void setPMINotEnabled() { pmiNotEnabled.store(true, std::memory_order_relaxed); }
    // Whether the collection tells every resource of its kind that the server has, so that what
    // it did not deliver is gone: it completed (0), or the cell said the server has no PMI data.
    // A collection that failed (61, 31, 32, 5, 34, ...) delivered some or none. Meaningful once
    // get() has answered null.
    bool toldWhatIsThere() const {
        return getReturnCode() == 0 || pmiNotEnabled.load(std::memory_order_relaxed);
    }

protected:
    // Subclasses that refine their base's kind of data replace its type.
    void setType(long long value) { type = value; }

private:
    long long type;
    RWCString applicationServerName;
    RWCString resourceName;
    std::atomic<unsigned long> samplesWithTextsCut{0};
    std::atomic<unsigned long long> textBytesCut{0};
    std::atomic<bool> pmiNotEnabled{false};
};

// Takes a name that may be null as text.
inline const char* ZEVEPMName(const char* name) { return name ? name : ""; }
