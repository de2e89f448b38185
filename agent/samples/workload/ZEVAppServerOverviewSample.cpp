/*
 * Describes the application-server overview sample (type 39) to the sample factory. It is anchored
 * on int key 833 and texts 837 and 832, and its other three texts and six int keys are not part of
 * the anchor.
 */
#include "agent/samples/workload/ZEVAppServerOverviewSample.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"

using namespace ZEVAnchorArg;

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {832, 837, 830, 831, 838};
}  // namespace

const unsigned ZEVAppServerOverviewSample::AppSrvOverviewSampleIntKeys[] = {833, 62, 63, 836, 839, 840, 841};
const int ZEVAppServerOverviewSample::NumAppSrvOverviewSampleIntKeys =
    ZEVCountOf(AppSrvOverviewSampleIntKeys);
// These are the same five keys as Members, in another order.
const int ZEVAppServerOverviewSample::AppSrvOverviewSampleStringKeys[] = {830, 831, 832, 837, 838};
const int ZEVAppServerOverviewSample::NumAppSrvOverviewSampleStringKeys =
    ZEVCountOf(AppSrvOverviewSampleStringKeys);

const ZEVSampleClass ZEVAppServerOverviewSample::Class = {
    39,
    1,
    AppSrvOverviewSampleIntKeys,
    NumAppSrvOverviewSampleIntKeys,
    AppSrvOverviewSampleStringKeys,
    NumAppSrvOverviewSampleStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<YLTAppSrvOverviewAnchor, Unsigned<833>, Text<837>, Text<832>>,
    create,
    {AppSrvOverviewSampleIntKeys, NumAppSrvOverviewSampleIntKeys}};
