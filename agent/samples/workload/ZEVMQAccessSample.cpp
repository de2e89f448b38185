/*
 * Describes sample type 35 to the sample factory. Its two string keys, 800 and 801, also serve as
 * the member list. The anchor is built from key 4 and those two strings.
 */
#include "agent/samples/workload/ZEVMQAccessSample.h"

#include "agent/anchors/ZEVMQAccessAnchor.h"

using namespace ZEVAnchorArg;

const unsigned ZEVMQAccessSample::MQAccessSampleIntKeys[] = {4, 314, 802, 803, 804, 805, 806, 807, 808};
const int ZEVMQAccessSample::NumMQAccessSampleIntKeys = ZEVCountOf(MQAccessSampleIntKeys);
const int ZEVMQAccessSample::MQAccessSampleStringKeys[] = {800, 801};
const int ZEVMQAccessSample::NumMQAccessSampleStringKeys = ZEVCountOf(MQAccessSampleStringKeys);

const ZEVSampleClass ZEVMQAccessSample::Class = {
    35,
    1,
    MQAccessSampleIntKeys,
    NumMQAccessSampleIntKeys,
    MQAccessSampleStringKeys,
    NumMQAccessSampleStringKeys,
    MQAccessSampleStringKeys,
    NumMQAccessSampleStringKeys,
    ZEVBuildAnchor<ZEVMQAccessAnchor, Unsigned<4>, Text<800>, Text<801>>,
    create,
    {MQAccessSampleIntKeys, NumMQAccessSampleIntKeys}};
