/*
 * Describes sample type 65 to the sample factory. The class holds the four strings of Members
 * itself, and ZEVWorkloadBaseSample holds the two workload names. The anchor is built from keys 4,
 * 701, 702, 1150, 1153, 700 and 1162: the in-flight summary's anchor keys plus 1162.
 */
#include "agent/samples/workload/ZEVInflightDetailSample.h"

#include "agent/anchors/ZEVInflightDetailAnchor.h"

using namespace ZEVAnchorArg;

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {1150, 1159, 1164, 1166};
}  // namespace

// Key 1156 is the CPU time that getNumericData reads through numericDataWithCpuTotal.
const unsigned ZEVInflightDetailSample::InflightDetailSampleIntKeys[] = {314,  4,    700,  1153, 1162, 1163,
                                                                         1154, 1155, 1156, 1157, 1165, 1167};
const int ZEVInflightDetailSample::NumInflightDetailSampleIntKeys = ZEVCountOf(InflightDetailSampleIntKeys);
const int ZEVInflightDetailSample::InflightDetailSampleStringKeys[] = {701, 702, 1150, 1159, 1164, 1166};
const int ZEVInflightDetailSample::NumInflightDetailSampleStringKeys =
    ZEVCountOf(InflightDetailSampleStringKeys);

const ZEVSampleClass ZEVInflightDetailSample::Class = {
    65,
    0,
    InflightDetailSampleIntKeys,
    NumInflightDetailSampleIntKeys,
    InflightDetailSampleStringKeys,
    NumInflightDetailSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVInflightDetailAnchor, Unsigned<4>, Text<701>, Text<702>, Text<1150>, Whole<1153>,
                   Signed<700>, Whole<1162>>,
    create,
    {InflightDetailSampleIntKeys, NumInflightDetailSampleIntKeys}};
