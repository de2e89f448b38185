/*
 * Layout for the DumpJVM type with no key table (null, count 0), and a factory that gives a
 * default request.
 */
#include "agent/protocol/ZEVDumpJVMRequest.h"

namespace {

ZEVRequest* create() { return new ZEVDumpJVMRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVDumpJVMRequest::ClassLayout = {ZEVRequest::DumpJVM, nullptr, 0, create};

ZEVDumpJVMRequest::ZEVDumpJVMRequest() : ZEVRequest(ClassLayout) {}
