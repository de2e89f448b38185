/*
 * Keys in-flight summaries on the work id, process id, workload type and names, and the thread
 * name. The constructor routes the workload fields through ZEVWorkloadAnchor and then overwrites
 * the resource name and sample type.
 */
#include "agent/anchors/ZEVInflightSummaryAnchor.h"

const ZEVAnchorKey ZEVInflightSummaryAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightSummaryAnchor, workId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightSummaryAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVInflightSummaryAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightSummaryAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightSummaryAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVInflightSummaryAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVInflightSummaryAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                              ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVInflightSummaryAnchor::ZEVInflightSummaryAnchor(unsigned pid, const char* name1, const char* name2,
                                                   const char* threadName, long long work, int type)
    : ZEVWorkloadAnchor(pid, name1, name2, type), workId(work) {
    // Set after the base constructor runs, so the thread name replaces any resource name the base
    // set.
    resourceName = ZEVAnchorText(threadName);
    // Type 64 replaces the base's type, and ZEVInflightDetailAnchor later overwrites it again with
    // 65.
    sampleType = ZEVAnchorSampleType(64);
}
