// The scripting-client runs against the simulated client script (on a copy of the 3.5 and
// 4.0 trees): set-up on, twice and off, start, stop and application restart, refused names,
// and the temporary files.
#include "PmiTestWorld.h"
#include "ScriptRunner.h"

#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/websphere/ZEVWAS4ConfigServices.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWSlistCollectables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class ZEVWSCPTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScriptRunner::lines().clear();
        ScriptRunner::forcedAnswer() = 0;
        ZEVWSCP::setRunner(&ScriptRunner::run);
    }
    void TearDown() override { ZEVWSCP::setRunner(nullptr); }

    // A private copy of a simulated tree, so that the client's stored settings start fresh.
    std::string tree(const char* family) {
        fs::path to = fs::path(world.folder()) / family;
        fs::copy(fs::path(ZEV_SIM_DIR) / "was" / family, to,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // admin.config names the tree it was laid out in; this copy has its own files.
        std::string admin = "com.ibm.ejs.sm.adminServer.bootstrapPort=2809\n";
        std::ofstream(to / "bin" / "admin.config") << admin;
        return to.string();
    }
    std::string stored(const std::string& w, const char* server, const char* attribute) {
        return read(fs::path(w) / "logs" / "wscp" / (std::string(server) + "." + attribute));
    }
    std::string lastCommands(const std::string& w) {
        int run = 1;
        while (fs::exists(fs::path(w) / "logs" / "wscp" / ("run-" + std::to_string(run + 1) + ".cmd"))) ++run;
        return read(fs::path(w) / "logs" / "wscp" / ("run-" + std::to_string(run) + ".cmd"));
    }

    PmiTestWorld world;
};

class Services35 : public ZEVWAS35ConfigServices {
public:
    explicit Services35(const std::string& w) : ZEVWAS35ConfigServices(w.c_str(), "/opt/i", "", "/opt/i/zev.xml", 0, "3.5.6") {
        storeJavaVersion("1.4.2");
    }
};
class Services4 : public ZEVWAS4ConfigServices {
public:
    explicit Services4(const std::string& w) : ZEVWAS4ConfigServices(w.c_str(), "/opt/i", "", "/opt/i/zev.xml", 0, "4.0.7") {
        storeJavaVersion("1.4.2");
    }
};

const std::string Jars = "/opt/i/classes/zevscl.1.4.2.jar:/opt/i/classes/zevwa.jar";
const std::string Ctl = "-Dcom.telvor.zev.instrument.user_control_file=/opt/i/config/zeviuser.xml";
const std::string Parms = "-Dcom.telvor.zev.instrument.agent_parms=/opt/i/zev.xml";

TEST_F(ZEVWSCPTest, SetUpOfA35ServerOnTwiceAndOff) {
    std::string w = tree("was35");
    Services35 services(w);
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
    std::string on = "-Xbootclasspath/p:" + Jars + " -verbosegc " + Ctl + " " + Parms + " -Xmx256m";
    EXPECT_EQ("ApplicationServer modify {/Node:node1/ApplicationServer:server1/} -attribute { {CommandLineArgs {" +
                  on + "} } }\n",
              lastCommands(w));
    EXPECT_EQ(on, stored(w, "server1", "CommandLineArgs"));
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
    EXPECT_EQ(on, stored(w, "server1", "CommandLineArgs"));
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ("-Xmx256m", stored(w, "server1", "CommandLineArgs"));
    EXPECT_EQ(6u, ScriptRunner::lines().size());
    // Every run's line holds the script and the two generated files, never a name.
    for (const std::string& line : ScriptRunner::lines()) {
        EXPECT_EQ(0u, line.find(w + "/bin/wscp.sh -p /tmp/ZEV_")) << line;
        EXPECT_EQ(std::string::npos, line.find("server1"));
    }
}

TEST_F(ZEVWSCPTest, SetUpOfA40ServerOnTwiceAndOff) {
    std::string w = tree("was40");
    Services4 services(w);
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
    EXPECT_EQ("ApplicationServer modify {/Node:node1/ApplicationServer:server1/} -attribute { { JVMConfig { "
              "{AdditionalCommandLineArgs {" + Ctl + " " + Parms + " -Xmx256m} } {BootClasspathPrepend {" +
                  Jars + "} } {VerboseGC true} } } }\n",
              lastCommands(w));
    std::string arguments = stored(w, "server1", "AdditionalCommandLineArgs");
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
    EXPECT_EQ(arguments, stored(w, "server1", "AdditionalCommandLineArgs"));
    EXPECT_EQ(Jars, stored(w, "server1", "BootClasspathPrepend"));
    EXPECT_EQ("true", stored(w, "server1", "VerboseGC"));
    EXPECT_EQ(std::string::npos, lastCommands(w).find("BootClasspathPrepend"));
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ("-Xmx256m", stored(w, "server1", "AdditionalCommandLineArgs"));
    EXPECT_EQ("", stored(w, "server1", "BootClasspathPrepend"));
    EXPECT_EQ("false", stored(w, "server1", "VerboseGC"));
}

TEST_F(ZEVWSCPTest, A35SetUpOffOnEmptyArgumentsIsAlreadyDoneAfterOneRun) {
    std::string w = tree("was35");
    fs::create_directories(fs::path(w) / "logs" / "wscp");
    std::ofstream(fs::path(w) / "logs" / "wscp" / "server1.CommandLineArgs") << "";
    Services35 services(w);
    EXPECT_EQ(57u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, ANameTheClientRefusesGives80AndNoModify) {
    std::string w = tree("was35");
    Services35 services(w);
    EXPECT_EQ(80u, services.setupWASConfiguration(nullptr, "node1", "Default Server", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, NamesAreCheckedBeforeAnyRun) {
    std::string w = tree("was40");
    Services4 services(w);
    for (const char* bad : {"a{b", "a}b", "a[b", "a]b", "a$b", "a\\b", "a\"b", "a\nb", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(109u, services.setupWASConfiguration(nullptr, "node1", bad, 2809, 1, 0, "zeviuser.xml"));
        EXPECT_EQ(39u, static_cast<unsigned>(services.startAppServer(bad, "node1")));
        EXPECT_EQ(40u, static_cast<unsigned>(services.stopAppServer("server1", bad)));
    }
    for (const char* bad : {"my file.xml", "../x.xml", "dir/x.xml", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(109u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, bad));
    }
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

TEST_F(ZEVWSCPTest, Version5IsNotConfiguredThroughTheScriptingClient) {
    ZEVWAS5ConfigServices services("/opt/was", "/opt/i", "", "", 0, "6.1.0.0");
    EXPECT_EQ(131u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_EQ(131u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
    EXPECT_EQ(131u, static_cast<unsigned>(services.stopAppServer("server1", "node1")));
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

TEST_F(ZEVWSCPTest, RunnerFailuresAreReported) {
    std::string w = tree("was40");
    Services4 services(w);
    ZEVWSCP::setRunner(nullptr);
    EXPECT_EQ(84u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
    ZEVWSCP::setRunner(&ScriptRunner::run);
    ScriptRunner::forcedAnswer() = 61;
    EXPECT_EQ(61u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, WithoutAJavaVersionASetUpIsRefused) {
    std::string w = tree("was40");
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    EXPECT_EQ(34u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

TEST_F(ZEVWSCPTest, StartAndStopChangeTheServersState) {
    std::string w = tree("was40");
    Services4 services(w);
    ASSERT_EQ(0u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
    EXPECT_EQ("ApplicationServer start {/Node:node1/ApplicationServer:server1/}\n", lastCommands(w));
    EXPECT_NE(std::string::npos, read(fs::path(w) / "logs" / "zevsim.state").find("server1 3 "));
    ASSERT_EQ(0u, static_cast<unsigned>(services.stopAppServer("server1", "node1")));
    EXPECT_NE(std::string::npos, read(fs::path(w) / "logs" / "zevsim.state").find("server1 5 "));
}

TEST_F(ZEVWSCPTest, ApplicationsAreRestartedByExactCaseMasks) {
    std::string w = tree("was40");
    Services4 services(w);
    RWSlistCollectables restarted;
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("Sh*", "server1", "", &restarted)));
    ASSERT_EQ(1u, restarted.entries());
    EXPECT_STREQ("Shop", static_cast<RWCollectableString*>(restarted.first())->data());
    EXPECT_EQ("EnterpriseApp stop /EnterpriseApp:Shop/\nEnterpriseApp start /EnterpriseApp:Shop/\n\n",
              lastCommands(w));
    restarted.clearAndDestroy();
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("shop", "server1", "", &restarted)));
    EXPECT_EQ(0u, restarted.entries());
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("{/EnterpriseApp:My App/}", "s", "", &restarted)));
    ASSERT_EQ(1u, restarted.entries());
    EXPECT_STREQ("{/EnterpriseApp:My App/}", static_cast<RWCollectableString*>(restarted.first())->data());
    restarted.clearAndDestroy();
}

TEST_F(ZEVWSCPTest, ListWords) {
    struct Case {
        const char* output;
        std::vector<std::string> words;
    } cases[] = {
        {"/EnterpriseApp:Shop/\n/EnterpriseApp:Admin/\n", {"/EnterpriseApp:Shop/", "/EnterpriseApp:Admin/"}},
        {"/EnterpriseApp:Shop/\n/EnterpriseApp:Last/", {"/EnterpriseApp:Shop/"}},
        {"{/EnterpriseApp:My App/}\r\n a b ", {"{/EnterpriseApp:My App/}", "a", "b"}},
        {"{unclosed", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(c.words, ZEVWAS4ConfigServices::listWords(c.output));
    }
}

TEST_F(ZEVWSCPTest, TheTemporaryFilesArePrivateAndGoneAfterTheRun) {
    std::string w = tree("was40");
    Services4 services(w);
    auto client = std::make_unique<ZEVWSCP>(&services);
    ASSERT_EQ(0u, static_cast<unsigned>(client->start()));
    std::istringstream words(client->getCommandLine());
    std::string script, p, props, f, commands;
    words >> script >> p >> props >> f >> commands;
    for (const std::string& file : {props, commands}) {
        struct stat info;
        ASSERT_EQ(0, ::stat(file.c_str(), &info)) << file;
        EXPECT_EQ(0600u, info.st_mode & 0777) << file;
    }
    EXPECT_NE(std::string::npos, read(props).find("wscp.hostPort=0"));
    client->execute("EnterpriseApp list");
    EXPECT_EQ(0u, static_cast<unsigned>(client->stop()));
    EXPECT_NE(std::string::npos, std::string(client->getStdOut()).find("/EnterpriseApp:Shop/"));
    EXPECT_EQ(std::string::npos, read(fs::path(w) / "logs" / "wscp" / "run-1.props").find("sim-fixture-secret"));
    client.reset();
    EXPECT_FALSE(fs::exists(props));
    EXPECT_FALSE(fs::exists(commands));
}

}  // namespace
