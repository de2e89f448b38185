// The key-less request anchor (sample type 62) with which the agent asks each server for
// the data collector's messages. Every messages anchor equals every other and, as a query,
// matches every anchor of sample type 62.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVMessagesAnchor : public ZEVResourceAnchor {
public:
    static const RWClassID ClassId = 32674;

    ZEVMessagesAnchor();
    ZEVMessagesAnchor(const ZEVMessagesAnchor& other) = default;
    ~ZEVMessagesAnchor() override = default;

    RWClassID isA() const override { return ClassId; }
    ZEVResourceAnchor* clone() const override { return new ZEVMessagesAnchor(*this); }
};
