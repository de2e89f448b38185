// Two servers' collector threads may decode their first sample of a class at the same time:
// the class's placement array is built once and every thread sees it complete.
#include "tests/agent/samples/SampleWireKit.h"

#include "agent/samples/workload/ZEVWorkloadDetailSample.h"
#include "agent/samples/workload/ZEVWorkloadSamples.h"

#include <gtest/gtest.h>

namespace {

TEST(WorkloadSampleRace, EightThreadsDecodeTheirFirstSampleAtOnce) {
    ASSERT_EQ(ZEVWorkloadSamples::registerSampleClasses(), 11);
    samplekit::expectOnePlacementArrayUnderConcurrentFirstUse(ZEVWorkloadDetailSample::Class);
}

}  // namespace
