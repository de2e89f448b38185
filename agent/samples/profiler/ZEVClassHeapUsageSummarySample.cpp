/*
 * Describes sample type 56: fourteen numeric keys, the single string key 10, and an anchor built
 * from keys 10 and 4. It also holds the growth arithmetic that this sample and the detail sample
 * both run. storeHeapGrowth reads keys 1190, 1191 and 1194 from whichever sample it is given and
 * writes 1196 and 1197 back into it.
 */
#include "agent/samples/profiler/ZEVClassHeapUsageSummarySample.h"

#include "agent/anchors/ZEVClassHeapUsageSummaryResourceAnchor.h"
#include "agent/records/ZEVSaturatingMath.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCCSSA");

using namespace ZEVAnchorArg;

const unsigned ZEVClassHeapUsageSummarySample::HeapUsageSummarySampleIntKeys[] = {
    314, 4, 1001, 1002, 1003, 1008, 674, 1190, 1191, 1192, 1193, 1194, 1196, 1197};
const int ZEVClassHeapUsageSummarySample::NumHeapUsageSummarySampleIntKeys =
    ZEVCountOf(HeapUsageSummarySampleIntKeys);
const int ZEVClassHeapUsageSummarySample::HeapUsageSummarySampleStringKeys[] = {10};
const int ZEVClassHeapUsageSummarySample::NumHeapUsageSummarySampleStringKeys =
    ZEVCountOf(HeapUsageSummarySampleStringKeys);

const ZEVSampleClass ZEVClassHeapUsageSummarySample::Class = {
    56,
    1,
    HeapUsageSummarySampleIntKeys,
    NumHeapUsageSummarySampleIntKeys,
    HeapUsageSummarySampleStringKeys,
    NumHeapUsageSummarySampleStringKeys,
    HeapUsageSummarySampleStringKeys,
    NumHeapUsageSummarySampleStringKeys,
    ZEVBuildAnchor<ZEVClassHeapUsageSummaryResourceAnchor, Text<10>, Unsigned<4>>,
    create,
    {HeapUsageSummarySampleIntKeys, NumHeapUsageSummarySampleIntKeys}};

long long ZEVClassHeapUsageSummarySample::calculateHeapGrowthRate(const ZEVSample& sample) {
    using namespace ZEVSaturating;
    // A time of zero or less gives 0, and that check also keeps the division below from dividing
    // by zero.
    const long long time = sample.getTotalCount(1194);
    const long long live = sample.getTotalCount(1190);
    const long long start = sample.getTotalCount(1191);
    if (live < 0 || start < 0 || time <= 0) return 0;
    // For example, live 1500, start 1000 and time 2000 give 500 × 1000000 / 2000 = 250000. A
    // shrinking class gives a negative rate, and the division truncates toward zero.
    return multiply(live - start, 1000000) / time;
}

long long ZEVClassHeapUsageSummarySample::calculateHeapGrowthPct(const ZEVSample& sample) {
    using namespace ZEVSaturating;
    const long long live = sample.getTotalCount(1190);
    const long long start = sample.getTotalCount(1191);
    // Start is the divisor here, so it must be positive. For example, live 1500 and start 1000
    // give 500 × 10000 / 1000 = 5000, while live 800 gives -2000.
    if (live < 0 || start <= 0) return 0;
    return multiply(live - start, 10000) / start;
}

void ZEVClassHeapUsageSummarySample::storeHeapGrowth(ZEVSample& sample) {
    // Both keys are recomputed on every call, so a later call overwrites earlier values.
    sample.saveNumericData(1196, calculateHeapGrowthRate(sample));
    sample.saveNumericData(1197, calculateHeapGrowthPct(sample));
}

void ZEVClassHeapUsageSummarySample::calculateRates(const ZEVSample* previous) {
    // Storing before the base call means the base's rate pass runs with 1196 and 1197 already set.
    storeHeapGrowth(*this);
    ZEVSample::calculateRates(previous);
}
