/*
 * Builds the method-summary anchor's key table. The class and method names are compared and
 * hashed, while the signature is only compared. Anchors that differ only in signature therefore
 * land in one hash bucket but stay distinct.
 */
#include "agent/anchors/ZEVMethodSummaryAnchor.h"

const ZEVAnchorKey ZEVMethodSummaryAnchor::Keys[] = {
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodSummaryAnchor, resourceName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodSummaryAnchor, methodName, ZEV_KEY_CH),
    ZEV_ANCHOR_TEXT_KEY(ZEVMethodSummaryAnchor, methodSignature, ZEV_KEY_C),
};

const ZEVAnchorKeyTable ZEVMethodSummaryAnchor::KeyTable = {ClassId, ZEVAnchorKeyTable::XorRule, Keys,
                                                            ZEV_ANCHOR_KEY_COUNT(Keys)};

ZEVMethodSummaryAnchor::ZEVMethodSummaryAnchor(const char* className, const char* method,
                                               const char* signature)
    : ZEVResourceAnchor(ZEVAnchorSampleType(37), className),
      methodName(ZEVAnchorText(method)),
      methodSignature(ZEVAnchorText(signature)) {}
