/*
 * Builds the shared workload keys and a constructor that always passes an empty resource name and
 * sample type 38 to the analysis base; subclasses replace the type.
 */
#include "agent/anchors/ZEVWorkloadAnchor.h"

const ZEVAnchorKey ZEVWorkloadAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadAnchor, processId, 0, ZEV_KEY_S),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadAnchor, resourceName, ZEV_KEY_S),
};

// Class id 0, since this class declares no class id of its own.
const ZEVAnchorKeyTable ZEVWorkloadAnchor::KeyTable = {0, ZEVAnchorKeyTable::XorRule, Keys,
                                                       ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWorkloadAnchor::ZEVWorkloadAnchor(unsigned pid, const char* name1, const char* name2, int type)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(38), "", pid),
      workloadType(type),
      workloadName1(ZEVAnchorText(name1)),
      workloadName2(ZEVAnchorText(name2)) {
    // Breaks the build if Keys changes without KeyCount, which the subclass tables use as their
    // count.
    static_assert(ZEV_ANCHOR_KEY_COUNT(Keys) == KeyCount, "KeyCount must count Keys");
}
