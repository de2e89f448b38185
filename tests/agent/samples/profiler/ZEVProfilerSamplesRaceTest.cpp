// Two servers' collector threads may decode their first sample of a class at the same time:
// the class's placement array is built once and every thread sees it complete.
#include "tests/agent/samples/SampleWireKit.h"

#include "agent/samples/profiler/ZEVCThreadSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"

#include <gtest/gtest.h>

namespace {

TEST(ProfilerSampleRace, EightThreadsDecodeTheirFirstSampleAtOnce) {
    ASSERT_EQ(ZEVProfilerSamples::registerSampleClasses(), 19);
    samplekit::expectOnePlacementArrayUnderConcurrentFirstUse(ZEVCThreadSample::Class);
}

}  // namespace
