/*
 * Defines the method-usage sample's class record, whose anchor comes from keys 4 and 2 and three
 * texts. Also defines the step that folds each usage sample into its method's summary among the
 * poll's summary anchors.
 */
#include "agent/samples/profiler/ZEVMethodUsageSample.h"

#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/runtime/ZEVTrace.h"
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
    // The anchor comes from the summary's own keys; without one the summary has nowhere to be
    // filed, so it is freed here.
    auto* anchor = static_cast<ZEVResourceAnchor*>(summary->getResourceAnchor());
    if (anchor == nullptr) {
        delete summary;
        return;
    }
    // Looking up before inserting keeps one anchor per method: on a match the new anchor is freed
    // and the summary goes to the anchor already listed.
    if (RWCollectable* found = summaryAnchors->find(anchor)) {
        delete anchor;
        anchor = static_cast<ZEVResourceAnchor*>(found);
    } else {
        summaryAnchors->insert(anchor);
    }
    // The summary is saved under whichever anchor now holds the method, whether it was found or
    // just inserted.
    anchor->saveNewSample(summary, 1);
}
