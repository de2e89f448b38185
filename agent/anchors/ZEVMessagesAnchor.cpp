/*
 * Constructs the key-less messages anchor, with sample type 62 and an empty resource name and no
 * key table of its own.
 */
#include "agent/anchors/ZEVMessagesAnchor.h"

ZEVMessagesAnchor::ZEVMessagesAnchor() : ZEVResourceAnchor(ZEVAnchorSampleType(62), "") {}
