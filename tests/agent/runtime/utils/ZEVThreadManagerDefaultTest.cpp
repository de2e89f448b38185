// The default maximum of a thread manager, read from ZEV_MAX_TM_THREADS once per process.
// Each executable runs with one setting; ZEV_TEST_EXPECTED_MAX names the expected default.
#include "agent/runtime/ZEVThreadManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ZEVThreadManagerDefault, ReadOnceFromTheEnvironment) {
    const char* expectedText = std::getenv("ZEV_TEST_EXPECTED_MAX");
    ASSERT_NE(expectedText, nullptr);
    const int expected = std::atoi(expectedText);

    EXPECT_EQ(ZEVThreadManager::DefaultMaxExecutingThreads, 0);
    ZEVThreadManager given(nullptr, 7);  // a given maximum needs no default
    EXPECT_EQ(given.getMaxExecutingThreads(), 7);
    EXPECT_EQ(ZEVThreadManager::DefaultMaxExecutingThreads, 0);

    ZEVThreadManager first(nullptr, 0);
    EXPECT_EQ(first.getMaxExecutingThreads(), expected);
    EXPECT_EQ(ZEVThreadManager::DefaultMaxExecutingThreads, expected);

    setenv("ZEV_MAX_TM_THREADS", "3", 1);  // too late: the default is kept
    ZEVThreadManager second(nullptr, 0);
    EXPECT_EQ(second.getMaxExecutingThreads(), expected);
}

}  // namespace
