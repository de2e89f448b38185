/*
 * Builds the stop-trace request from a layout with no key table, so it carries no members of its
 * own.
 */
#include "agent/protocol/ZEVStopTrace.h"

namespace {

ZEVRequest* create() { return new ZEVStopTrace(); }

}  // namespace

const ZEVRequest::Layout ZEVStopTrace::ClassLayout = {ZEVRequest::StopTrace, nullptr, 0, create};

ZEVStopTrace::ZEVStopTrace() : ZEVRequest(ClassLayout) {}
