// Get, put and browse operations on one queue of one queue manager during one collection
// interval (sample type 35).
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVMQAccessSample : public ZEVDescribedSample<ZEVMQAccessSample> {
public:
    static const unsigned MQAccessSampleIntKeys[];
    static const int NumMQAccessSampleIntKeys;
    static const int MQAccessSampleStringKeys[];
    static const int NumMQAccessSampleStringKeys;
    static const ZEVSampleClass Class;
};
