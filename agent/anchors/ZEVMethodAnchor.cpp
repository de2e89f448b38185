/*
 * Keys method anchors on the process and thread ids, class and method name, and signature. The
 * constructor sets the class name and sample type after ZEVThreadAnchor has stored the ids.
 */
#include "agent/anchors/ZEVMethodAnchor.h"

// The two ids and the signature carry only ZEV_KEY_C, while the class and method names carry
// ZEV_KEY_CH.
const ZEVAnchorKey ZEVMethodAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVMethodAnchor, processId, 0, ZEV_KEY_C),
    ZEV_ANCHOR_NUMBER_KEY(ZEVMethodAnchor, threadId, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodAnchor, methodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodAnchor, methodSignature, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVMethodAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                     ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVMethodAnchor::ZEVMethodAnchor(unsigned pid, unsigned tid, const char* className, const char* method,
                                 const char* signature)
    : ZEVThreadAnchor(pid, tid), methodName(ZEVAnchorText(method)), methodSignature(ZEVAnchorText(signature)) {
    // ZEVThreadAnchor's constructor takes no class name, so it is set here as the resource name,
    // which getClassName returns.
    resourceName = ZEVAnchorText(className);
    // This overrides the thread anchor's sample type, and subclasses such as ZEVContentionAnchor
    // inherit 11 unless they set their own.
    sampleType = ZEVAnchorSampleType(11);
}
