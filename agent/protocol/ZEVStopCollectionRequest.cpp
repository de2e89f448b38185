/*
 * Builds the stop-collection request, whose layout has no key table (null and 0 rows), so it
 * carries no members of its own.
 */
#include "agent/protocol/ZEVStopCollectionRequest.h"

namespace {

ZEVRequest* create() { return new ZEVStopCollectionRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVStopCollectionRequest::ClassLayout = {ZEVRequest::StopCollection, nullptr, 0, create};

ZEVStopCollectionRequest::ZEVStopCollectionRequest() : ZEVRequest(ClassLayout) {}
