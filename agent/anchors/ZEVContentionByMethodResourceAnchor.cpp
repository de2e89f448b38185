/*
 * Defines how lock-contention-by-method anchors are compared and hashed. The constructor fills the
 * fields, and the static Keys array names each field with flags for its part in comparing and
 * hashing. KeyTable then binds Keys to the class id under the XOR rule. The two contending
 * workloads are marked PairFirst and PairSecond, which makes them the two halves of one pair. Each
 * workload's type carries only ZEV_KEY_C, while its two names also take MainHash.
 */
#include "agent/anchors/ZEVContentionByMethodResourceAnchor.h"

namespace {
// Keys flagged MainHash are both compared and folded into the main hash.
const unsigned MainHash = ZEVAnchorKey::Compared | ZEVAnchorKey::Hashed;
// BothHashes adds HashedFallback, so these keys also feed the fallback hash.
const unsigned BothHashes = MainHash | ZEVAnchorKey::HashedFallback;
}  // namespace

// When the full hash is 0, the process id, method and lock class hash alone.
const ZEVAnchorKey ZEVContentionByMethodResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionByMethodResourceAnchor, processId, 0, BothHashes),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, resourceName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, methodName, BothHashes),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, lockClassName, BothHashes),
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionByMethodResourceAnchor, workloadType1, 0,
                          ZEV_KEY_C | ZEVAnchorKey::PairFirst),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, workloadName11, MainHash | ZEVAnchorKey::PairFirst),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, workloadName12, MainHash | ZEVAnchorKey::PairFirst),
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionByMethodResourceAnchor, workloadType2, 0,
                          ZEV_KEY_C | ZEVAnchorKey::PairSecond),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, workloadName21, MainHash | ZEVAnchorKey::PairSecond),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByMethodResourceAnchor, workloadName22, MainHash | ZEVAnchorKey::PairSecond),
};

// The key count is taken by macro from Keys itself, so a new row needs no separate count.
const ZEVAnchorKeyTable ZEVContentionByMethodResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

// The class name goes to the base as the resource name, while the method, workload and lock-class
// names are kept here.
ZEVContentionByMethodResourceAnchor::ZEVContentionByMethodResourceAnchor(
    unsigned pid, const char* className, const char* method, int type1, const char* name11,
    const char* name12, int type2, const char* name21, const char* name22, const char* lockClass)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(77), className, pid),
      methodName(ZEVAnchorText(method)),
      workloadName11(ZEVAnchorText(name11)),
      workloadName12(ZEVAnchorText(name12)),
      workloadName21(ZEVAnchorText(name21)),
      workloadName22(ZEVAnchorText(name22)),
      lockClassName(ZEVAnchorText(lockClass)),
      workloadType1(type1),
      workloadType2(type2) {}
