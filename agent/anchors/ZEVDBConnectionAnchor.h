// The anchor of a database connection pool's PMI samples (sample type 7): the data-source
// name and the summary flag (-1 absent, and "any" in a query).
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

class ZEVDBConnectionAnchor : public ZEVResourceAnchor {
    ZEV_ANCHOR_CLASS(ZEVDBConnectionAnchor, 32755);

public:
    ZEVDBConnectionAnchor(const char* dataSourceName, int summary);

    const char* getDataSourceName() const { return resourceName.data(); }
    int getSummary() const { return summary; }

private:
    static const ZEVAnchorKey Keys[];
    int summary;
};
