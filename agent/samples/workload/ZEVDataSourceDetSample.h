// The access to one data source of the application server during one collection interval
// (sample type 34): connections, queries, updates and their times.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVDataSourceDetSample : public ZEVDescribedSample<ZEVDataSourceDetSample> {
public:
    static const unsigned DataSourceDetSampleIntKeys[];
    static const int NumDataSourceDetSampleIntKeys;
    static const int DataSourceDetSampleStringKeys[];
    static const int NumDataSourceDetSampleStringKeys;
    static const ZEVSampleClass Class;
};
