// The anchor of a web application's PMI samples (sample type 8): application name
// (resource name), virtual host name and summary flag (-1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVApplicationAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVApplicationAnchor, 32753);

public:
    ZEVApplicationAnchor(const char* virtualHostName, const char* applicationName, int summary);

    const char* getApplicationName() const { return resourceName.data(); }
    const char* getVirtualHostName() const { return virtualHostName.data(); }
    int getSummary() const { return summary; }

protected:
    RWCString virtualHostName;
    int summary;

private:
    static const ZEVAnchorKey Keys[];
};
