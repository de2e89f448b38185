// One EJB container (sample type 2): bean-type counts and the container's totals over all
// bean types (keys 174 to 182).
//
// WebSphere 3.x reports each count per bean type: a 3.x sample starts with every bean-type
// key at 0, keeps each bean-type count and adds it into its total. Later versions report one
// count per container under generic keywords, which the keyword table sends to the
// entity-bean keys; those reach only the totals. Bean-type statistics add into the totals
// 180 to 182 on every version. A copy adds nothing again.
#pragma once

#include "agent/samples/pmi/ZEVEJBBaseSample.h"

class ZEVContainerSample : public ZEVEJBBaseSample {
    ZEV_PMI_SAMPLE_CLASS(ZEVContainerSample);

public:
    ZEVContainerSample();

    void saveNumericData(int key, long long value) override;
    void saveStatInfoData(int key, double total, double count) override;

    // Bean-type key -> total key, for counters and for statistics.
    static const ZEVPMIKeyPair SumNumericKeys[];
    static const ZEVPMIKeyPair SumPerfLoadKeys[];
};
