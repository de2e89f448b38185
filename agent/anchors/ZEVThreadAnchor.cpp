/*
 * Key table and constructor of the thread anchor: process id and thread id are its numeric keys, 0
 * when absent, and the resource name passed down is always empty.
 */
#include "agent/anchors/ZEVThreadAnchor.h"

const ZEVAnchorKey ZEVThreadAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVThreadAnchor, processId, 0, ZEV_KEY_C),
    ZEV_ANCHOR_NUMBER_KEY(ZEVThreadAnchor, threadId, 0, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVThreadAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVThreadAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                     ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVThreadAnchor::ZEVThreadAnchor(unsigned pid, unsigned tid)
    : ZEVProfilerSampleAnchor(ZEVAnchorSampleType(10), "", pid), threadId(tid) {}
