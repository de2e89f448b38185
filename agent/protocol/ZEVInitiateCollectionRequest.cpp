/*
 * Builds the initiate-collection request. The key table fixes five members and their wire types,
 * and ClassLayout pairs it with the request type and a factory of zeroed instances; the second
 * constructor fills every member.
 */
#include "agent/protocol/ZEVInitiateCollectionRequest.h"

#include <iterator>

namespace {

// The mask is the only 64-bit member; both intervals are unsigned 32-bit, and the class masks and
// ignored methods are texts.
const ZEVRequest::KeySpec Keys[] = {
    {ZEVInitiateCollectionRequest::MaskKey, ZEVRequest::Int64},
    {ZEVInitiateCollectionRequest::CPUSampleIntervalKey, ZEVRequest::UInt32},
    {ZEVInitiateCollectionRequest::SampleIntervalKey, ZEVRequest::UInt32},
    {ZEVInitiateCollectionRequest::ClassMasksKey, ZEVRequest::Text},
    {ZEVInitiateCollectionRequest::IgnoredMethodsKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVInitiateCollectionRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVInitiateCollectionRequest::ClassLayout = {ZEVRequest::InitiateCollection, Keys, static_cast<int>(std::size(Keys)), create};

ZEVInitiateCollectionRequest::ZEVInitiateCollectionRequest() : ZEVRequest(ClassLayout) {}

// The arguments come in a different order from the key table: the fifth argument, sampleInterval,
// fills key 23, and the second, cpuSampleInterval, fills key 16.
ZEVInitiateCollectionRequest::ZEVInitiateCollectionRequest(long long mask, unsigned cpuSampleInterval, const char* classMasks, const char* ignoredMethods, unsigned sampleInterval) : ZEVRequest(ClassLayout) {
    setMember(MaskKey, mask);
    setMember(CPUSampleIntervalKey, cpuSampleInterval);
    setText(ClassMasksKey, classMasks);
    setText(IgnoredMethodsKey, ignoredMethods);
    setMember(SampleIntervalKey, sampleInterval);
}
