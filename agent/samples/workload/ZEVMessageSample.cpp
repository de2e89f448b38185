/*
 * Describes sample type 62 to the sample factory. It has no anchor builder, so the sample files
 * under no anchor. getMessageText and getMessageSeverity read keys 1122 and 1121 through member().
 */
#include "agent/samples/workload/ZEVMessageSample.h"

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {1122, 1121};
}  // namespace

const unsigned ZEVMessageSample::MessageSampleIntKeys[] = {4, 1120, 1123};
const int ZEVMessageSample::NumMessageSampleIntKeys = ZEVCountOf(MessageSampleIntKeys);
const int ZEVMessageSample::MessageSampleStringKeys[] = {1121, 1122};
const int ZEVMessageSample::NumMessageSampleStringKeys = ZEVCountOf(MessageSampleStringKeys);

const ZEVSampleClass ZEVMessageSample::Class = {62,
                                                0,
                                                MessageSampleIntKeys,
                                                NumMessageSampleIntKeys,
                                                MessageSampleStringKeys,
                                                NumMessageSampleStringKeys,
                                                Members,
                                                ZEVCountOf(Members),
                                                nullptr,
                                                create,
                                                {MessageSampleIntKeys, NumMessageSampleIntKeys}};
