#include "agent/protocol/ZEVResponse.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVResponse::OKKey, ZEVRequest::OkFlag},
    {ZEVResponse::DataKey, ZEVRequest::Int64},
    {ZEVResponse::SecondValueKey, ZEVRequest::Int64},
    {ZEVResponse::TextKey, ZEVRequest::Text},
};

// A received response starts as OK with no data, so one without key 14 counts as OK.
ZEVRequest* create() { return new ZEVResponse(1, 0, nullptr); }

}  // namespace

const ZEVRequest::Layout ZEVResponse::ClassLayout = {ZEVRequest::Response, Keys, static_cast<int>(std::size(Keys)), create};

ZEVResponse::ZEVResponse(int ok, long long data, const char* responseText) : ZEVRequest(ClassLayout) {
    setMember(OKKey, ok);
    setMember(DataKey, data);
    setText(TextKey, responseText);
}
