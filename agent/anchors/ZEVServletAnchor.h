// The anchor of a servlet's PMI samples (sample type 9): virtual host, application,
// servlet and path name, and the servlet type (sample key 272; -1 absent, and "any" in a
// query). Its web-application part always holds the summary flag -1, so a servlet query
// is never specific and is always answered by matching.
#pragma once

#include "agent/anchors/ZEVApplicationAnchor.h"

class ZEVServletAnchor : public ZEVApplicationAnchor {
    ZEV_ANCHOR_CLASS(ZEVServletAnchor, 32752);

public:
    ZEVServletAnchor(const char* virtualHostName, const char* applicationName, const char* servletName,
                     const char* pathName, int servletType);

    const char* getServletName() const { return servletName.data(); }
    const char* getPathName() const { return pathName.data(); }

private:
    static const ZEVAnchorKey Keys[];
    RWCString servletName;
    RWCString pathName;
    int servletType;
};
