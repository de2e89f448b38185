// The collector's start-up wiring: a creator per WebSphere family and the installed-version
// reader in the agent's table of task creators.
#include "PmiTestWorld.h"
#include "SimConfigServices.h"

#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/pmi/ZEVEPM35DataCollector.h"
#include "agent/pmi/ZEVEPM40DataCollector.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPM60DataCollector.h"
#include "agent/pmi/ZEVEPM61DataCollector.h"
#include "agent/pmi/ZEVPMICollector.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Creators are registered before each test and the table is reset after it, so each test sees only
// what the collector registers.
class ZEVPMICollectorTest : public ::testing::Test {
protected:
    void SetUp() override { ZEVPMICollector::registerTasks(); }
    void TearDown() override { ZEVAgentTasks::reset(); }
    PmiTestWorld world;
};

// The created task is held in a unique_ptr so it is destroyed at once. A null result from create
// gives false.
template <class Variant>
bool makes(ZEVAgentTasks::Kind kind) {
    std::unique_ptr<ZEVAsynchronousTask> task(ZEVAgentTasks::create(kind));
    // The exact class: a 6.1 collector is also a 6.0 one.
    return task && typeid(*task) == typeid(Variant);
}

// Each kind must yield exactly its own class; a subclass would not pass.
TEST_F(ZEVPMICollectorTest, EachFamilyGetsItsVariant) {
    EXPECT_TRUE(makes<ZEVEPM35DataCollector>(ZEVAgentTasks::EPM35DataCollector));
    EXPECT_TRUE(makes<ZEVEPM40DataCollector>(ZEVAgentTasks::EPM40DataCollector));
    EXPECT_TRUE(makes<ZEVEPM50DataCollector>(ZEVAgentTasks::EPM50DataCollector));
    EXPECT_TRUE(makes<ZEVEPM60DataCollector>(ZEVAgentTasks::EPM60DataCollector));
    EXPECT_TRUE(makes<ZEVEPM61DataCollector>(ZEVAgentTasks::EPM61DataCollector));
}

// The app server root is set and the simulated installation made before the version is read.
TEST_F(ZEVPMICollectorTest, TheVersionReaderReadsTheInstallation) {
    world.parms().setWASAppServerRoot("/opt/was40");
    SimConfigServices::install("4.0.7");
    EXPECT_STREQ("4.0.7", ZEVAgentTasks::readWASVersion().data());
}

}  // namespace
