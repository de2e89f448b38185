// Normal returns only read: two request threads may return from one anchor at once, as
// they do under a server's shared lock, once samples were filed under the exclusive one.
#include "AnchorTestSample.h"

#include "agent/anchors/ZEVResourceAnchor.h"
#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

unsigned readSample(ZEVSampleCallbackParms* parms, const void* data, const ZEVApplicationServerBase*) {
    const AnchorTestSample* sample = static_cast<const AnchorTestSample*>(static_cast<const ZEVSample*>(data));
    reinterpret_cast<std::atomic<long>*>(parms)->fetch_add(sample->id + sample->wereRatesCalculated());
    return 0;
}

void returnFromTwoThreads(ZEVResourceAnchor& anchor, long expectedPerReturn) {
    std::atomic<long> total{0};
    auto reader = [&] {
        for (int i = 0; i < 2000; ++i)
            anchor.returnSamples(readSample, reinterpret_cast<ZEVSampleCallbackParms*>(&total),
                                 ZEVResourceAnchor::NormalSample, nullptr);
    };
    std::thread first(reader);
    std::thread second(reader);
    first.join();
    second.join();
    EXPECT_EQ(total.load(), 4000 * expectedPerReturn);
}

TEST(AnchorConcurrency, TwoThreadsReturnTheMergedLatestSample) {
    ZEVResourceAnchor anchor(ZEVSample::DBConnectPoolSampleType, "pool");
    anchor.saveNewSample(new AnchorTestSample(7, true, 1), 5);
    anchor.saveNewSample(new AnchorTestSample(7, true, 2), 5);  // merged: rates reset and made ready again
    returnFromTwoThreads(anchor, 1 + 1);
}

TEST(AnchorConcurrency, TwoThreadsReturnTheExceptionsOfAnInterval) {
    ZEVWorkloadExceptionAnchor anchor(1, "w1", "w2", 1);
    anchor.saveNewSample(new AnchorTestSample(36, true, 3, 10), 5);
    anchor.saveNewSample(new AnchorTestSample(36, true, 4, 20), 5);
    returnFromTwoThreads(anchor, (3 + 1) + (4 + 1));
}

}  // namespace
