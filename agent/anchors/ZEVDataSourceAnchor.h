// The anchor of data-source samples of the workload analysis (sample type 34): the data
// source's name. The process id is carried but not compared, so a data source keeps one
// anchor across the server's processes; a query is never specific.
#pragma once

#include "agent/anchors/ZEVWorkloadAnalysisAnchor.h"

class ZEVDataSourceAnchor : public ZEVWorkloadAnalysisAnchor {
    ZEV_ANCHOR_CLASS(ZEVDataSourceAnchor, 32705);

public:
    ZEVDataSourceAnchor(unsigned processId, const char* dataSourceName);

private:
    static const ZEVAnchorKey Keys[];
    RWCString dataSourceName;
};
