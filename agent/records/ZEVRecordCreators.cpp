/*
 * Keeps the process-wide map from request type to creator behind a reader-writer lock.
 * Registration takes the exclusive lock and lookups take the shared one, so decoding threads can
 * look types up at the same time. buildRequest reads the type from the buffer and hands it to
 * whatever creator is registered.
 */
#include "agent/records/ZEVRecordCreators.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVTrace.h"

#include <map>
#include <mutex>
#include <shared_mutex>

ZEV_TRACE_UNIT("ZEVCTRAN");

namespace {

struct CreatorTable {
    std::shared_mutex lock;
    std::map<unsigned long, ZEVRecordCreators::Creator> creators;

    ZEVRecordCreators::Creator set(unsigned long kind, ZEVRecordCreators::Creator creator) {
        std::unique_lock<std::shared_mutex> hold(lock);
        auto found = creators.find(kind);
        // The old entry is read before any change, so the caller gets back the creator it
        // replaced, or null if there was none.
        ZEVRecordCreators::Creator previous = found == creators.end() ? nullptr : found->second;
        // A null creator erases the entry rather than storing null, so get never finds a null
        // mapping.
        if (creator)
            creators[kind] = creator;
        else if (found != creators.end())
            creators.erase(found);
        return previous;
    }

    ZEVRecordCreators::Creator get(unsigned long kind) {
        std::shared_lock<std::shared_mutex> hold(lock);
        auto found = creators.find(kind);
        return found == creators.end() ? nullptr : found->second;
    }
};

// Built on first use, so that registrations made while other statics are constructed find
// it in place; never destroyed, so late lookups during exit stay safe.
CreatorTable& requestTable() {
    static CreatorTable* table = new CreatorTable;
    return *table;
}

}  // namespace

ZEVRecordCreators::Creator ZEVRecordCreators::registerRequestCreator(unsigned long requestType, Creator creator) {
    return requestTable().set(requestType, creator);
}

ZEVTransportableData* ZEVRecordCreators::createRequest(unsigned long requestType) {
    Creator creator = requestTable().get(requestType);
    // The creator receives the type itself, so one function can serve several request types.
    return creator ? creator(requestType) : nullptr;
}

ZEVTransportableData* ZEVRecordCreators::buildRequest(ZEVBuffer& buffer) {
    ZEV_ENTRY("ZEVRecordCreators::buildRequest", ZEV_PUBLIC);
    unsigned long requestType = buffer.getNextIntField();
    // After an overrun the type was not really read, so no lookup is made. The result is null and
    // is traced the same way as an unknown type.
    ZEVTransportableData* record = buffer.overrun() ? nullptr : createRequest(requestType);
    if (!record) ZEV_TRACE_ERROR("Undefined RequestType received");
    ZEV_RETURN(record);
}
