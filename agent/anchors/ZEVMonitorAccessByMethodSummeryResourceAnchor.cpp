/*
 * Builds the key table of the lock-access summary by method. The process id and method name are
 * compared and hashed, and the class name is only compared.
 */
#include "agent/anchors/ZEVMonitorAccessByMethodSummeryResourceAnchor.h"

const ZEVAnchorKey ZEVMonitorAccessByMethodSummeryResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVMonitorAccessByMethodSummeryResourceAnchor, processId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodSummeryResourceAnchor, resourceName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVMonitorAccessByMethodSummeryResourceAnchor, methodName, ZEV_KEY_CH),
};

const ZEVAnchorKeyTable ZEVMonitorAccessByMethodSummeryResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

// The class name goes to the base as the resource name, together with the pid. A null method name
// becomes the empty string.
ZEVMonitorAccessByMethodSummeryResourceAnchor::ZEVMonitorAccessByMethodSummeryResourceAnchor(
    unsigned pid, const char* className, const char* method)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(78), className, pid), methodName(ZEVAnchorText(method)) {}
