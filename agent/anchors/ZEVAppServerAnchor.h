// The anchor of one application server's own samples (sample type 1), keyed by the
// server's name. The application-server object derives from it.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVAppServerAnchor : public ZEVResourceAnchor {
public:
    static const RWClassID ClassId = 32759;

    explicit ZEVAppServerAnchor(const char* serverName);
    ZEVAppServerAnchor(const ZEVAppServerAnchor& other);
    ~ZEVAppServerAnchor() override;

    RWClassID isA() const override;
    // A plain application-server anchor made from the anchor part, also on a server object.
    ZEVResourceAnchor* clone() const override;
};
