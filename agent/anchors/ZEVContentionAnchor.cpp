/*
 * Contention anchor that adds the monitor class name to the method anchor's keys.
 */
#include "agent/anchors/ZEVContentionAnchor.h"

// Method and class names are hashed; process id, thread id, signature and monitor class are only
// compared, so one method's contentions on different threads share a bucket.
const ZEVAnchorKey ZEVContentionAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionAnchor, processId, 0, ZEV_KEY_C),
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionAnchor, threadId, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionAnchor, methodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionAnchor, methodSignature, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionAnchor, monitorClassName, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVContentionAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                         ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVContentionAnchor::ZEVContentionAnchor(unsigned pid, unsigned tid, const char* className,
                                         const char* method, const char* signature, const char* monitorClass)
    : ZEVMethodAnchor(pid, tid, className, method, signature), monitorClassName(ZEVAnchorText(monitorClass)) {
    // The base constructor runs first, so this type 12 replaces whatever type it set.
    sampleType = ZEVAnchorSampleType(12);
}
