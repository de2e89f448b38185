/*
 * Keys gateway summaries on host, port and CICS server name; the process id is carried but not
 * compared.
 */
#include "agent/anchors/ZEVCTGSummaryAnchor.h"

// Host and port feed the hash; the server name is compared only.
const ZEVAnchorKey ZEVCTGSummaryAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVCTGSummaryAnchor, gatewayHost, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVCTGSummaryAnchor, gatewayPort, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVCTGSummaryAnchor, cicsServerName, ZEV_KEY_C),
    ZEV_ANCHOR_NUMBER_KEY(ZEVCTGSummaryAnchor, processId, 0, ZEV_KEY_S),
    ZEV_ANCHOR_TEXT_KEY(ZEVCTGSummaryAnchor, resourceName, ZEV_KEY_S),
};

const ZEVAnchorKeyTable ZEVCTGSummaryAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                         ZEV_ANCHOR_KEY_COUNT(Keys)};

// The port stays text and is compared as text, so "80" and "080" are different keys.
ZEVCTGSummaryAnchor::ZEVCTGSummaryAnchor(unsigned pid, const char* host, const char* port,
                                         const char* cicsServer)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(66), "", pid),
      gatewayHost(ZEVAnchorText(host)),
      gatewayPort(ZEVAnchorText(port)),
      cicsServerName(ZEVAnchorText(cicsServer)) {}
