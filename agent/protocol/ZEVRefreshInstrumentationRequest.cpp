/*
 * Describes the refresh-instrumentation request as a one-row key table, a single text key, so the
 * base request stores, encodes and copies its file name from that table alone.
 */
#include "agent/protocol/ZEVRefreshInstrumentationRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVRefreshInstrumentationRequest::FileNameKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVRefreshInstrumentationRequest(); }

}  // namespace

// The key count comes from the table, 1 here.
const ZEVRequest::Layout ZEVRefreshInstrumentationRequest::ClassLayout = {ZEVRequest::RefreshInstrumentation, Keys, static_cast<int>(std::size(Keys)), create};

ZEVRefreshInstrumentationRequest::ZEVRefreshInstrumentationRequest() : ZEVRequest(ClassLayout) {}

ZEVRefreshInstrumentationRequest::ZEVRefreshInstrumentationRequest(const char* fileName) : ZEVRequest(ClassLayout) {
    setText(FileNameKey, fileName);
}
