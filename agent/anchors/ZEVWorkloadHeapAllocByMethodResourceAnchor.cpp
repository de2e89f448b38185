/*
 * Key table and constructor of the heap-allocation-by-method anchor: the workload part gets
 * process id, names and type, the allocating class, method and line stay here, and the Java class
 * name and sample type 63 replace what the workload constructor set.
 */
#include "agent/anchors/ZEVWorkloadHeapAllocByMethodResourceAnchor.h"

// Line number and process id lead the table, ahead of the workload keys; both are 0 when absent.
const ZEVAnchorKey ZEVWorkloadHeapAllocByMethodResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, lineNumber, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, allocClassName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVWorkloadHeapAllocByMethodResourceAnchor, allocMethodName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVWorkloadHeapAllocByMethodResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVWorkloadHeapAllocByMethodResourceAnchor::ZEVWorkloadHeapAllocByMethodResourceAnchor(
    const char* className, unsigned pid, const char* name1, const char* name2, int type,
    const char* allocClass, const char* allocMethod, int line)
    : ZEVWorkloadAnchor(pid, name1, name2, type),
      allocClassName(ZEVAnchorText(allocClass)),
      allocMethodName(ZEVAnchorText(allocMethod)),
      lineNumber(line) {
    // Set in the body because the workload constructor always stores an empty resource name.
    resourceName = ZEVAnchorText(className);
    // Replaces the 38 set by the workload constructor.
    sampleType = ZEVAnchorSampleType(63);
}
