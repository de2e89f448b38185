/*
 * Describes the sample of type 66 to the sample factory, with nine int keys and three texts. It is
 * anchored on key 4 and all three texts, so key 314 and the even keys 1174 to 1186 are the only
 * ones outside the anchor.
 */
#include "agent/samples/workload/ZEVCTGSummarySample.h"

#include "agent/anchors/ZEVCTGSummaryAnchor.h"

using namespace ZEVAnchorArg;

const unsigned ZEVCTGSummarySample::CTGSummarySampleIntKeys[] = {4,    314,  1174, 1176, 1178,
                                                                 1180, 1182, 1184, 1186};
const int ZEVCTGSummarySample::NumCTGSummarySampleIntKeys = ZEVCountOf(CTGSummarySampleIntKeys);
const int ZEVCTGSummarySample::CTGSummarySampleStringKeys[] = {1170, 1171, 1172};
const int ZEVCTGSummarySample::NumCTGSummarySampleStringKeys = ZEVCountOf(CTGSummarySampleStringKeys);

// Unlike the workload-heap samples, both string-key slots here get the same list.
const ZEVSampleClass ZEVCTGSummarySample::Class = {
    66,
    1,
    CTGSummarySampleIntKeys,
    NumCTGSummarySampleIntKeys,
    CTGSummarySampleStringKeys,
    NumCTGSummarySampleStringKeys,
    CTGSummarySampleStringKeys,
    NumCTGSummarySampleStringKeys,
    ZEVBuildAnchor<ZEVCTGSummaryAnchor, Unsigned<4>, Text<1170>, Text<1171>, Text<1172>>,
    create,
    {CTGSummarySampleIntKeys, NumCTGSummarySampleIntKeys}};
