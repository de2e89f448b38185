/*
 * Keys in-JVM collector samples by process id, which is compared and hashed, and by resource name,
 * which is only compared. Class id 0 in the table means no class test.
 */
#include "agent/anchors/ZEVProfilerSampleAnchor.h"

const ZEVAnchorKey ZEVProfilerSampleAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVProfilerSampleAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVProfilerSampleAnchor, resourceName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVProfilerSampleAnchor::KeyTable = {0, ZEVAnchorKeyTable::XorRule, Keys,
                                                             ZEV_ANCHOR_KEY_COUNT(Keys)};

// The pid is stored as given. A null name becomes empty through the resource anchor's constructor.
ZEVProfilerSampleAnchor::ZEVProfilerSampleAnchor(ZEVSample::_SampleType type, const char* name,
                                                 unsigned pid)
    : ZEVResourceAnchor(type, name), processId(pid) {}
