// The base of the samples that describe one workload of one application server: it holds
// the two parts of the workload name (string keys 701 and 702), answers the first as the
// resource name, and makes its classes interval samples. The factory never builds it alone.
//
// The workload type of key 700 (_WorloadType) is the collector's numbering; anchors take it
// as an int. A sample has no lock (see ZEVSample).
#pragma once

#include "agent/records/ZEVSample.h"
#include "platform/rw/RWCString.h"

class ZEVWorkloadBaseSample : public ZEVSample {
public:
    // 0 is no type: in a query anchor it matches every type.
    enum _WorloadType : int {
        NoWorkloadType = 0,
        ServletWorkload = 1,
        EJBWorkload = 2,
        UserWorkload = 3,
        AllWorkload = 4,
        PortletWorkload = 5
    };

    ZEVWorkloadBaseSample() = default;
    ZEVWorkloadBaseSample(unsigned keyCount, const unsigned* keyList);
    ZEVWorkloadBaseSample(const ZEVWorkloadBaseSample& other) = default;
    ZEVWorkloadBaseSample& operator=(const ZEVWorkloadBaseSample& other) = default;
    ~ZEVWorkloadBaseSample() override;

    // Keys 701 and 702 set and read the two names; other keys go to the transportable base
    // (ignored on save, empty on read).
    void saveStringData(int key, const char* text) override;
    RWCString getStringData(int key) const override;
    RWCString getResourceName() const override { return workloadName1; }
    int isIntervalSample() const override { return 1; }

protected:
    // What the in-flight samples read for a key: the base's answer, except that a CPU time
    // (key 1156) without an amount for the interval reads its total, the request's CPU
    // time so far (-1 when the record carried none).
    long long numericDataWithCpuTotal(int key) const;

private:
    RWCString workloadName1;
    RWCString workloadName2;
};
