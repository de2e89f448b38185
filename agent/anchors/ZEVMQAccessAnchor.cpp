/*
 * Keys MQ access anchors on the queue manager and queue names, both ZEV_KEY_CH. The process id and
 * the empty resource name are flagged ZEV_KEY_S.
 */
#include "agent/anchors/ZEVMQAccessAnchor.h"

const ZEVAnchorKey ZEVMQAccessAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVMQAccessAnchor, queueManagerName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMQAccessAnchor, queueName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVMQAccessAnchor, processId, 0, ZEV_KEY_S),
    ZEV_ANCHOR_TEXT_KEY(ZEVMQAccessAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVMQAccessAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                       ZEV_ANCHOR_KEY_COUNT(Keys)};

// The base gets an empty resource name, and both MQ names are held in their own fields.
ZEVMQAccessAnchor::ZEVMQAccessAnchor(unsigned pid, const char* manager, const char* queue)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(35), "", pid),
      queueManagerName(ZEVAnchorText(manager)),
      queueName(ZEVAnchorText(queue)) {}
