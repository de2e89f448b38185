/*
 * Builds the key table of the detailed lock-access anchor. The process id, both workload names,
 * the method name and the lock class are compared and hashed. The class name and workload type are
 * only compared, so anchors differing only in those two share a hash bucket but never compare
 * equal.
 */
#include "agent/anchors/ZEVMonitorAccessByMethodNWorkloadResourceAnchor.h"

const ZEVAnchorKey ZEVMonitorAccessByMethodNWorkloadResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, resourceName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, workloadName1, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, workloadName2, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, methodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodNWorkloadResourceAnchor, lockClassName, ZEV_KEY_CH),
};

// Unlike the base table's 0, the class id here gives equality a class test.
const ZEVAnchorKeyTable ZEVMonitorAccessByMethodNWorkloadResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

// The workload-analysis base receives the class name as the resource name, along with the pid.
// Each null text becomes the empty string, the same key as "".
ZEVMonitorAccessByMethodNWorkloadResourceAnchor::ZEVMonitorAccessByMethodNWorkloadResourceAnchor(
    unsigned pid, const char* name1, const char* name2, int type, const char* className, const char* method,
    const char* lockClass)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(79), className, pid),
      workloadName1(ZEVAnchorText(name1)),
      workloadName2(ZEVAnchorText(name2)),
      methodName(ZEVAnchorText(method)),
      lockClassName(ZEVAnchorText(lockClass)),
      workloadType(type) {}
