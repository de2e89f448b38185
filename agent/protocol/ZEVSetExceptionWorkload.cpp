/*
 * Builds the exception-workload request: a key table of two unsigned 32-bit numbers and a text, a
 * layout tying it to the request type with a factory using the empty constructor, and a
 * constructor filling all three members.
 */
#include "agent/protocol/ZEVSetExceptionWorkload.h"

#include <iterator>

namespace {

// One row per member the request carries, giving its key and how it is held.
const ZEVRequest::KeySpec Keys[] = {
    {ZEVSetExceptionWorkload::MaxTransactionsKey, ZEVRequest::UInt32},
    {ZEVSetExceptionWorkload::MinResponseTimeKey, ZEVRequest::UInt32},
    {ZEVSetExceptionWorkload::NameKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVSetExceptionWorkload(); }

}  // namespace

const ZEVRequest::Layout ZEVSetExceptionWorkload::ClassLayout = {ZEVRequest::SetExceptionWorkload, Keys, static_cast<int>(std::size(Keys)), create};

ZEVSetExceptionWorkload::ZEVSetExceptionWorkload() : ZEVRequest(ClassLayout) {}

ZEVSetExceptionWorkload::ZEVSetExceptionWorkload(const char* name, unsigned maxTransactions, unsigned minResponseTime) : ZEVRequest(ClassLayout) {
    setText(NameKey, name);
    setMember(MaxTransactionsKey, maxTransactions);
    setMember(MinResponseTimeKey, minResponseTime);
}
