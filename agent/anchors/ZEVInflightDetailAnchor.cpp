/*
 * Adds a 64-bit detail id to the in-flight summary anchor. The constructor passes all summary
 * fields to ZEVInflightSummaryAnchor, stores the detail id, and then replaces the sample type.
 * Keys repeats the summary's rows with detailId inserted after workId, and both ids are
 * ZEV_KEY_CH.
 */
#include "agent/anchors/ZEVInflightDetailAnchor.h"

// This table lists the summary's rows itself, so a row added to the summary's Keys must also be
// added here before this anchor keys on it.
const ZEVAnchorKey ZEVInflightDetailAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightDetailAnchor, workId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightDetailAnchor, detailId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightDetailAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightDetailAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightDetailAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightDetailAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightDetailAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVInflightDetailAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                             ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVInflightDetailAnchor::ZEVInflightDetailAnchor(unsigned pid, const char* name1, const char* name2,
                                                 const char* threadName, long long work, int type,
                                                 long long detail)
    : ZEVInflightSummaryAnchor(pid, name1, name2, threadName, work, type), detailId(detail) {
    // This must follow the base constructor, which set sample type 64, and it changes the type to
    // 65.
    sampleType = ZEVAnchorSampleType(65);
}
