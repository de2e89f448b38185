// The product home, the Java log file, the installation path's message and the one
// configuration-services object. Each collector reads its paths once, for itself.
#include "LoopCollector.h"
#include "PmiTestWorld.h"
#include "SimConfigServices.h"

#include "agent/pmi/ZEVEPMDataCollector.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Each test gets its own PmiTestWorld, whose parameters the collectors read and whose message
// counts the tests check.
class ZEVEPMPathsTest : public ::testing::Test {
protected:
    PmiTestWorld world;
};

TEST_F(ZEVEPMPathsTest, WithoutTELVORHOMETheHomeIsDotSlash) {
    // The environment is shared by the whole process, so it is cleared here in case an earlier
    // test set it.
    unsetenv("TELVORHOME");
    LoopCollector collector;
    EXPECT_STREQ("./", collector.getTelvorPath().data());
    EXPECT_STREQ("./", collector.getTelvorHome().data());
}

TEST_F(ZEVEPMPathsTest, TheJavaLogFileLiesInTheLogPath) {
    struct Case {
        const char* logPath;
        const char* expected;
    } cases[] = {{"/var/zev/logs", "/var/zev/logs/ZEVTAV6_Java.log"},
                 {"/var/zev/logs/", "/var/zev/logs/ZEVTAV6_Java.log"},
                 {nullptr, "ZEVTAV6_Java.log"}};
    // One collector serves every case, so these results show that createLogFileName reads
    // VUAXO_LOG_PATH on each call. A path with or without a trailing slash gets exactly one
    // separator, and an unset path leaves just the file name.
    LoopCollector collector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logPath ? c.logPath : "unset");
        if (c.logPath)
            setenv("VUAXO_LOG_PATH", c.logPath, 1);
        else
            unsetenv("VUAXO_LOG_PATH");
        EXPECT_STREQ(c.expected, collector.createLogFileName().data());
    }
    // This keeps the variable from reaching later tests in the same process.
    unsetenv("VUAXO_LOG_PATH");
}

TEST_F(ZEVEPMPathsTest, AnEmptyInstallationPathIsReportedOnce) {
    world.parms().setWASAppServerRoot("");
    LoopCollector collector;
    // The second call returns the same empty path, and it must not add a second ZEV0025E.
    EXPECT_STREQ("", collector.getDefaultWASPath());
    EXPECT_STREQ("", collector.getDefaultWASPath());
    EXPECT_EQ(1, world.count("ZEV0025E"));
}

// A second collector in one process (a second agent, or the next test) reads the parameters
// it is made under, not the first one's.
TEST_F(ZEVEPMPathsTest, EachCollectorKeepsThePathsItRead) {
    unsetenv("TELVORHOME");
    world.parms().setWASAppServerRoot("/opt/was5");
    world.parms().setWASInstanceRoot("/opt/was5/profiles/one");
    LoopCollector first;
    EXPECT_STREQ("/opt/was5", first.getDefaultWASPath());
    EXPECT_STREQ("/opt/was5/profiles/one", first.getWASInstancePath());
    EXPECT_STREQ("./", first.getTelvorPath().data());

    world.parms().setWASAppServerRoot("/opt/was61");
    world.parms().setWASInstanceRoot("/opt/was61/profiles/two");
    // The second collector is made after this, so it reads "/opt/zev" and adds a slash to it. The
    // first collector was already made and keeps "./".
    setenv("TELVORHOME", "/opt/zev", 1);
    LoopCollector second;
    EXPECT_STREQ("/opt/was61", second.getDefaultWASPath());
    EXPECT_STREQ("/opt/was61/profiles/two", second.getWASInstancePath());
    EXPECT_STREQ("/opt/zev/", second.getTelvorPath().data());
    // The first keeps what it read.
    EXPECT_STREQ("/opt/was5", first.getDefaultWASPath());
    EXPECT_STREQ("/opt/was5/profiles/one", first.getWASInstancePath());
    EXPECT_STREQ("./", first.getTelvorPath().data());
    unsetenv("TELVORHOME");
    // Both installation paths are set, so neither collector reports ZEV0025E.
    EXPECT_EQ(0, world.count("ZEV0025E"));
}

TEST_F(ZEVEPMPathsTest, OneConfigurationServicesObjectAlsoUnderRaces) {
    world.parms().setWASAppServerRoot("/opt/was61");
    SimConfigServices::install("6.1.0.0");
    // The static version can be read before any collector exists.
    EXPECT_EQ("6.1.0.0", std::string(ZEVEPMDataCollector::getWASVersionStatic().data()));
    LoopCollector collector;
    std::vector<ZEVEPMConfigServices*> seen(8, nullptr);
    std::vector<std::thread> askers;
    // Eight threads ask at once. They must all get the same object, and made() must show that only
    // one object was constructed.
    for (std::size_t i = 0; i < seen.size(); ++i)
        askers.emplace_back([&, i] { seen[i] = collector.getConfigServices(); });
    for (std::thread& t : askers) t.join();
    ASSERT_NE(nullptr, seen[0]);
    for (ZEVEPMConfigServices* services : seen) EXPECT_EQ(seen[0], services);
    EXPECT_EQ(seen[0], collector.getConfigServices());
    EXPECT_EQ(1, SimConfigServices::made());
    EXPECT_STREQ("6.1.0.0", collector.getWASVersion());
}

}  // namespace
