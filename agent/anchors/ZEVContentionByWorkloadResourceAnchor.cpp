/*
 * Defines how lock-contention-by-workload anchors are compared and hashed. The constructor fills
 * the fields, and the static Keys array lists each field with its flags. KeyTable joins Keys to
 * the class id under the XOR rule. The two contending methods (a class and method name each) are
 * marked PairFirst and PairSecond, and all four names take MainHash. The first workload name (the
 * resource name) and the workload type carry only ZEV_KEY_C.
 */
#include "agent/anchors/ZEVContentionByWorkloadResourceAnchor.h"

namespace {
const unsigned MainHash = ZEVAnchorKey::Compared | ZEVAnchorKey::Hashed;
const unsigned BothHashes = MainHash | ZEVAnchorKey::HashedFallback;
}  // namespace

// When the full hash is 0, the process id, second workload name and lock class hash alone.
const ZEVAnchorKey ZEVContentionByWorkloadResourceAnchor::Keys[] = {
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionByWorkloadResourceAnchor, processId, 0, BothHashes),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, resourceName, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, workloadName2, BothHashes),
    ZEV_ANCHOR_NUMBER_KEY(ZEVContentionByWorkloadResourceAnchor, workloadType, 0, ZEV_KEY_C),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, lockClassName, BothHashes),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, className1, MainHash | ZEVAnchorKey::PairFirst),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, methodName1, MainHash | ZEVAnchorKey::PairFirst),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, className2, MainHash | ZEVAnchorKey::PairSecond),
    ZEV_ANCHOR_TEXT_KEY(ZEVContentionByWorkloadResourceAnchor, methodName2, MainHash | ZEVAnchorKey::PairSecond),
};

// The key count comes by macro from Keys, so adding a row needs no count change.
const ZEVAnchorKeyTable ZEVContentionByWorkloadResourceAnchor::KeyTable = {
    ClassId, ZEVAnchorKeyTable::XorRule, Keys, ZEV_ANCHOR_KEY_COUNT(Keys)};

// The first workload name goes to the base as the resource name, and the second is stored here as
// a separate key.
ZEVContentionByWorkloadResourceAnchor::ZEVContentionByWorkloadResourceAnchor(
    unsigned pid, const char* name1, const char* name2, int type, const char* class1, const char* method1,
    const char* class2, const char* method2, const char* lockClass)
    : ZEVWorkloadAnalysisAnchor(ZEVAnchorSampleType(76), name1, pid),
      workloadName2(ZEVAnchorText(name2)),
      className1(ZEVAnchorText(class1)),
      methodName1(ZEVAnchorText(method1)),
      className2(ZEVAnchorText(class2)),
      methodName2(ZEVAnchorText(method2)),
      lockClassName(ZEVAnchorText(lockClass)),
      workloadType(type) {}
