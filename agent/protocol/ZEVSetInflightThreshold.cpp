/*
 * Builds the in-flight threshold request from a one-row key table holding an unsigned 32-bit
 * threshold, and a layout whose factory makes a request with threshold 0.
 */
#include "agent/protocol/ZEVSetInflightThreshold.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVSetInflightThreshold::ThresholdKey, ZEVRequest::UInt32},
};

ZEVRequest* create() { return new ZEVSetInflightThreshold(0); }

}  // namespace

const ZEVRequest::Layout ZEVSetInflightThreshold::ClassLayout = {ZEVRequest::SetInflightThreshold, Keys, static_cast<int>(std::size(Keys)), create};

ZEVSetInflightThreshold::ZEVSetInflightThreshold(unsigned threshold) : ZEVRequest(ClassLayout) {
    setMember(ThresholdKey, threshold);
}
