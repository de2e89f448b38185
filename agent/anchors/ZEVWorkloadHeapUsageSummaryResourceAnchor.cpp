/*
 * Key table and constructor of the workload heap-usage anchor: process id, workload names and type
 * go to the workload part, then the Java class name and sample type 57 are set.
 */
#include "agent/anchors/ZEVWorkloadHeapUsageSummaryResourceAnchor.h"

const ZEVAnchorKey ZEVWorkloadHeapUsageSummaryResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadHeapUsageSummaryResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadHeapUsageSummaryResourceAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapUsageSummaryResourceAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapUsageSummaryResourceAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapUsageSummaryResourceAnchor, resourceName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVWorkloadHeapUsageSummaryResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWorkloadHeapUsageSummaryResourceAnchor::ZEVWorkloadHeapUsageSummaryResourceAnchor(
    const char* className, unsigned pid, const char* name1, const char* name2, int type)
    : ZEVWorkloadAnchor(pid, name1, name2, type) {
    // The workload constructor always stores an empty resource name, so the class name is set
    // here.
    resourceName = ZEVAnchorText(className);
    // Replaces the 38 from the workload constructor.
    sampleType = ZEVAnchorSampleType(57);
}
