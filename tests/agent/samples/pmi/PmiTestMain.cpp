// The start of every PMI sample test process: the agent names the chosen collector's
// WebSphere version (none when ZEV_TEST_WAS_VERSION is unset), then registers the family.
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (const char* version = std::getenv("ZEV_TEST_WAS_VERSION")) ZEVSample::initKeyTable(version);
    ZEVPMISamples::registerClasses();
    return RUN_ALL_TESTS();
}
