#include "agent/samples/profiler/ZEVMethodUsageSample.h"

#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/anchors/ZEVMethodSummaryAnchor.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/profiler/ZEVMethodSummaryAnchorList.h"
#include "agent/samples/profiler/ZEVMethodSummarySample.h"

ZEV_TRACE_UNIT("ZEVCMUSA");

using namespace ZEVAnchorArg;

const unsigned ZEVMethodUsageSample::MethodUsageSampleIntKeys[] = {2,   4,   314, 304, 305, 306, 307,
                                                                   308, 309, 310, 315, 321, 322};
const int ZEVMethodUsageSample::NumMethodUsageSampleIntKeys = ZEVCountOf(MethodUsageSampleIntKeys);
const int ZEVMethodUsageSample::MethodUsageSampleStringKeys[] = {10, 11, 320};
const int ZEVMethodUsageSample::NumMethodUsageSampletStringKeys = ZEVCountOf(MethodUsageSampleStringKeys);

const ZEVSampleClass ZEVMethodUsageSample::Class = {
    ZEVSample::MethodUsageSampleType,
    1,
    MethodUsageSampleIntKeys,
    NumMethodUsageSampleIntKeys,
    MethodUsageSampleStringKeys,
    NumMethodUsageSampletStringKeys,
    MethodUsageSampleStringKeys,
    NumMethodUsageSampletStringKeys,
    ZEVBuildAnchor<ZEVMethodAnchor, Unsigned<4>, Unsigned<2>, Text<10>, Text<11>, Text<320>>,
    create,
    {MethodUsageSampleIntKeys, NumMethodUsageSampleIntKeys}};

void ZEVMethodUsageSample::createSummarizedSamples(RWCollection* summaryAnchors) {
    ZEV_ENTRY("ZEVMethodUsageSample::createSummarizedSamples", ZEV_RESTRICTED);
    if (summaryAnchors == nullptr) return;
    ZEVMethodSummarySample* summary = ZEVMethodSummarySample::summaryOf(*this);
    if (summary == nullptr) return;
    // A method already summarised is found by this sample's own texts, the ones its summary
    // anchor holds, without building that anchor to look it up; built, it would trace.
    auto* list = dynamic_cast<ZEVMethodSummaryAnchorList*>(summaryAnchors);
    if (list != nullptr && ZEVResourceAnchor::lifeUntraced()) {
        const ZEVMethodSummaryAnchorList::MethodKey key = {keyText(10), keyText(11), keyText(320)};
        if (ZEVResourceAnchor* known = list->findMethod(key, ZEVMethodSummaryAnchorList::hashOf(key))) {
            known->saveNewSample(summary, 1);
            return;
        }
    }
    auto* anchor = static_cast<ZEVResourceAnchor*>(summary->getResourceAnchor());
    if (anchor == nullptr) {
        delete summary;
        return;
    }
    if (RWCollectable* found = summaryAnchors->find(anchor)) {
        delete anchor;
        anchor = static_cast<ZEVResourceAnchor*>(found);
    } else {
        summaryAnchors->insert(anchor);
    }
    anchor->saveNewSample(summary, 1);
}

std::string_view ZEVMethodUsageSample::keyText(int key) const {
    std::string_view text;
    ZEVDescribedSample::storedStringData(key, text);
    // The anchor keeps a received text up to its first zero byte, and is compared as such.
    return text.substr(0, text.find('\0'));
}
