/*
 * Describes sample type 64 to the sample factory: numeric keys, string keys, the thirteen strings
 * the class holds itself, and an anchor built from keys 4, 701, 702, 1150, 1153 and 700. The
 * string key list is 701 and 702, held by ZEVWorkloadBaseSample, followed by Members in the same
 * order.
 */
#include "agent/samples/workload/ZEVInflightSummarySample.h"

#include "agent/anchors/ZEVInflightSummaryAnchor.h"

using namespace ZEVAnchorArg;

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {1150, 1151, 1152, 1159, 814, 1333, 1323, 1324, 1325, 1326, 1327, 1328, 1329};
}  // namespace

// Key 1156, the CPU time, reads through numericDataWithCpuTotal: its interval amount, or its total
// when the record carried none for the interval.
const unsigned ZEVInflightSummarySample::InflightSummarySampleIntKeys[] = {
    314, 4,   700, 1153, 1154, 1155, 1156, 1157, 1158, 1160, 1161, 704, 703, 706,  707,  708, 709,
    710, 711, 712, 713,  714,  715,  716,  717,  718,  719,  720,  721, 722, 723,  724,  725, 726,
    727, 728, 729, 730,  731,  734,  735,  736,  737,  740,  741,  742, 743, 1322, 1332, 1331};
const int ZEVInflightSummarySample::NumInflightSummarySampleIntKeys =
    ZEVCountOf(InflightSummarySampleIntKeys);
const int ZEVInflightSummarySample::InflightSummarySampleStringKeys[] = {
    701, 702, 1150, 1151, 1152, 1159, 814, 1333, 1323, 1324, 1325, 1326, 1327, 1328, 1329};
const int ZEVInflightSummarySample::NumInflightSummarySampleStringKeys =
    ZEVCountOf(InflightSummarySampleStringKeys);

const ZEVSampleClass ZEVInflightSummarySample::Class = {
    64,
    0,
    InflightSummarySampleIntKeys,
    NumInflightSummarySampleIntKeys,
    InflightSummarySampleStringKeys,
    NumInflightSummarySampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVInflightSummaryAnchor, Unsigned<4>, Text<701>, Text<702>, Text<1150>, Whole<1153>,
                   Signed<700>>,
    create,
    {InflightSummarySampleIntKeys, NumInflightSummarySampleIntKeys}};
