/*
 * Stores the request's type and names, with null names as empty strings, and turns PMI rows into
 * queued samples while counting texts that were cut short.
 */
#include "agent/pmi/EPMCollectionRequest.h"

#include "agent/records/ZEVSample.h"

ZEVEPMDataCollector::EPMCollectionRequest::EPMCollectionRequest(long long t, const char* server,
                                                                const char* resource)
    : type(t), applicationServerName(ZEVEPMName(server)), resourceName(ZEVEPMName(resource)) {}

ZEVEPMDataCollector::EPMCollectionRequest::~EPMCollectionRequest() = default;

bool ZEVEPMDataCollector::EPMCollectionRequest::insertRow(int sampleType, const char* row) {
    std::size_t cut = 0;
    ZEVSample* sample = ZEVSample::buildFromSampleString(sampleType, row, &cut);
    // The cut is counted even when no sample comes back; for example, a row with 40 bytes cut adds
    // 1 to the samples and 40 to the bytes.
    if (cut != 0) {
        samplesWithTextsCut.fetch_add(1, std::memory_order_relaxed);
        textBytesCut.fetch_add(cut, std::memory_order_relaxed);
    }
    // A null sample queues nothing and answers false.
    if (sample == nullptr) return false;
    insert(sample);
    return true;
}
