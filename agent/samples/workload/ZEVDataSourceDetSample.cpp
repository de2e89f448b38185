/*
 * Describes sample type 34 to the sample factory: its numeric keys, its string keys, the anchor
 * builder and create. The string key list is passed again as the member list, so the sample holds
 * all three strings itself. ZEVWorkloadSamples registers it with the other workload classes.
 */
#include "agent/samples/workload/ZEVDataSourceDetSample.h"

#include "agent/anchors/ZEVDataSourceAnchor.h"

using namespace ZEVAnchorArg;

const unsigned ZEVDataSourceDetSample::DataSourceDetSampleIntKeys[] = {4,   314, 783, 784, 785,
                                                                       786, 787, 788, 789};
const int ZEVDataSourceDetSample::NumDataSourceDetSampleIntKeys = ZEVCountOf(DataSourceDetSampleIntKeys);
const int ZEVDataSourceDetSample::DataSourceDetSampleStringKeys[] = {8, 781, 782};
const int ZEVDataSourceDetSample::NumDataSourceDetSampleStringKeys =
    ZEVCountOf(DataSourceDetSampleStringKeys);

// The anchor is built from numeric key 4 and string key 8.
const ZEVSampleClass ZEVDataSourceDetSample::Class = {
    34,
    1,
    DataSourceDetSampleIntKeys,
    NumDataSourceDetSampleIntKeys,
    DataSourceDetSampleStringKeys,
    NumDataSourceDetSampleStringKeys,
    DataSourceDetSampleStringKeys,
    NumDataSourceDetSampleStringKeys,
    ZEVBuildAnchor<ZEVDataSourceAnchor, Unsigned<4>, Text<8>>,
    create,
    {DataSourceDetSampleIntKeys, NumDataSourceDetSampleIntKeys}};
