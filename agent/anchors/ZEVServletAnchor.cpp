/*
 * Defines the servlet anchor's key table and its constructor, which passes virtual host and
 * application to the web-application part with summary -1, keeps servlet name, path and type, and
 * then sets sample type 9.
 */
#include "agent/anchors/ZEVServletAnchor.h"

// Servlet type and summary use -1 as their value when absent, which a query also reads as any.
const ZEVAnchorKey ZEVServletAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVServletAnchor, servletType, -1, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVServletAnchor, servletName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVServletAnchor, pathName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVServletAnchor, virtualHostName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVServletAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_NUMBER_KEY(ZEVServletAnchor, summary, -1, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVServletAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                      ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVServletAnchor::ZEVServletAnchor(const char* virtualHost, const char* applicationName,
                                   const char* servlet, const char* path, int type)
    : ZEVApplicationAnchor(virtualHost, applicationName, -1),
      servletName(ZEVAnchorText(servlet)),
      pathName(ZEVAnchorText(path)),
      servletType(type) {
    // Set in the body because the web-application constructor takes no sample type.
    sampleType = ZEVAnchorSampleType(9);
}
