/*
 * Implements the end-of-samples record as a plain ZEVSample with a one-key list. All of its
 * instances share one lazily built placement array. Copying, cloning and the fixed sample type are
 * all the class adds.
 */
#include "agent/records/ZEVEndSample.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCENSA");

const unsigned ZEVEndSample::EndSampleKeys[] = {13};
const unsigned ZEVEndSample::NumEndSampleKeys = 1;
// The count given here must equal NumEndSampleKeys. The array itself is built on the first get.
ZEVKeyPlacementArray ZEVEndSample::pKeyPlacementArray(ZEVEndSample::EndSampleKeys, 1);

ZEVEndSample::ZEVEndSample() : ZEVSample(NumEndSampleKeys, EndSampleKeys) {
    ZEV_ENTRY("ZEVEndSample::ZEVEndSample", ZEV_MINOR);
}

// The base is built with this class's key list first, so the assignment copies slots into an
// object whose key count already matches.
ZEVEndSample::ZEVEndSample(const ZEVEndSample& other) : ZEVSample(NumEndSampleKeys, EndSampleKeys) {
    ZEV_ENTRY("ZEVEndSample::ZEVEndSample(copy)", ZEV_MINOR);
    *this = other;
}

ZEVEndSample& ZEVEndSample::operator=(const ZEVEndSample& other) {
    ZEVSample::operator=(other);
    return *this;
}

ZEVEndSample::~ZEVEndSample() = default;

ZEVTransportableData* ZEVEndSample::clone() const {
    ZEV_ENTRY("ZEVEndSample::clone", ZEV_MINOR);
    ZEV_RETURN(static_cast<ZEVTransportableData*>(new ZEVEndSample(*this)));
}

const int* ZEVEndSample::getKeyPlacementArray() const { return pKeyPlacementArray.get(); }

ZEVSample::_SampleType ZEVEndSample::getSampleType() const { return EndSampleType; }
