// The scripting-client runs against the simulated client script (on a copy of the 3.5 and
// 4.0 trees): set-up on, twice and off, start, stop and application restart, refused names,
// and the temporary files.
#include "PmiTestWorld.h"
#include "WebSphereTestFiles.h"
#include "ScriptRunner.h"

#include "agent/runtime/ZEVCommandCause.h"
#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/websphere/ZEVWAS4ConfigServices.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/services/TAV6.h"
#include "tests/support/FullTemporaryFolder.h"
#include "tests/support/SimulatedTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the whole file at the given path into a string.
std::string read(const fs::path& path) { return readWholeFile(path.string()); }

// The runner hook and the recorded run lines are static, so every test starts from an empty record
// and a forced answer of 0. TearDown unhooks the runner so that nothing outside these tests goes
// through the recording runner.
class ZEVWSCPTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests count these lines (six runs, one run, none), so lines from an earlier test must
        // not remain.
        ScriptRunner::lines().clear();
        ScriptRunner::forcedAnswer() = 0;
        ZEVWSCP::setRunner(&ScriptRunner::run);
    }
    void TearDown() override { ZEVWSCP::setRunner(nullptr); }

    // A private copy of a simulated tree, so that the client's stored settings start fresh.
    std::string tree(const char* family) {
        // Each test gets its own copy under the world's folder. The client's stored attributes are
        // files inside that copy, so nothing is shared between tests.
        fs::path to = fs::path(world.folder()) / family;
        zevtest::copySimulatedTree(ZEV_SIM_DIR, family, to);
        // admin.config names the tree it was laid out in; this copy has its own files.
        std::string admin = "com.ibm.ejs.sm.adminServer.bootstrapPort=2809\n";
        std::ofstream(to / "bin" / "admin.config") << admin;
        return to.string();
    }
    // The simulated client keeps each attribute of a server in logs/wscp/<server>.<attribute>;
    // this returns that file's text.
    std::string stored(const std::string& w, const char* server, const char* attribute) {
        return read(fs::path(w) / "logs" / "wscp" / (std::string(server) + "." + attribute));
    }
    // Counts up from run-1 while the next numbered command file exists, so it returns the commands
    // of the highest-numbered run. If no run was made it still reads run-1.cmd.
    std::string lastCommands(const std::string& w) {
        int run = 1;
        while (fs::exists(fs::path(w) / "logs" / "wscp" / ("run-" + std::to_string(run + 1) + ".cmd"))) ++run;
        return read(fs::path(w) / "logs" / "wscp" / ("run-" + std::to_string(run) + ".cmd"));
    }

    // Built before SetUp runs, so tree() can already use its folder.
    PmiTestWorld world;
};

class Services35 : public ZEVWAS35ConfigServices {
public:
    // An empty agent-bin path and a fixed parameter file; the Java version is stored at once,
    // since a set-up without one is refused (see the 34 test).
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
// Matches the control file name that every set-up call below passes.
const std::string Ctl = "-Dcom.telvor.zev.instrument.user_control_file=/opt/i/config/zeviuser.xml";
const std::string Parms = "-Dcom.telvor.zev.instrument.agent_parms=/opt/i/zev.xml";

// Three set-ups (on, on again, off) must leave the stored arguments the same after the repeat and
// restore the foreign "-Xmx256m" after the off. Together they make six runs.
TEST_F(ZEVWSCPTest, SetUpOfA35ServerOnTwiceAndOff) {
    std::string w = tree("was35");
    Services35 services(w);
    // After the node, server and port come the enable and verbose flags; the 4.0 test below shows
    // the second flag driving VerboseGC.
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
    // On 3.5 everything is folded into a single CommandLineArgs string, verbose included as
    // "-verbosegc" after the boot class path.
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
        // Position 0 means the run line starts with the copied script and a /tmp file of the ZEV_
        // prefix.
        EXPECT_EQ(0u, line.find(w + "/bin/wscp.sh -p /tmp/ZEV_")) << line;
        EXPECT_EQ(std::string::npos, line.find("server1"));
    }
}

// On 4.0 the agent's options are split over three attributes: the properties in
// AdditionalCommandLineArgs, the jars in BootClasspathPrepend, and a VerboseGC flag.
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
    // The repeat set-up's last run leaves the boot class path alone, since the jars are already
    // there.
    EXPECT_EQ(std::string::npos, lastCommands(w).find("BootClasspathPrepend"));
    ASSERT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ("-Xmx256m", stored(w, "server1", "AdditionalCommandLineArgs"));
    // The off removes the agent's jars and leaves the prepend empty rather than absent.
    EXPECT_EQ("", stored(w, "server1", "BootClasspathPrepend"));
    EXPECT_EQ("false", stored(w, "server1", "VerboseGC"));
}

TEST_F(ZEVWSCPTest, A35SetUpOffOnEmptyArgumentsIsAlreadyDoneAfterOneRun) {
    std::string w = tree("was35");
    fs::create_directories(fs::path(w) / "logs" / "wscp");
    // Seeds empty stored arguments, so an off finds nothing of the agent's to remove.
    std::ofstream(fs::path(w) / "logs" / "wscp" / "server1.CommandLineArgs") << "";
    Services35 services(w);
    // 57 is the answer for a set-up already in force: only one run is made, with no modify after
    // it.
    EXPECT_EQ(57u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, ANameTheClientRefusesGives80AndNoModify) {
    std::string w = tree("was35");
    Services35 services(w);
    // The blank in "Default Server" is refused by the client itself (80), after one run and with
    // no modify.
    EXPECT_EQ(80u, services.setupWASConfiguration(nullptr, "node1", "Default Server", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, NamesAreCheckedBeforeAnyRun) {
    std::string w = tree("was40");
    Services4 services(w);
    // Braces, brackets, '$', a backslash, a quote, a newline and an empty name are each refused
    // before any script runs. Set-up, start and stop each answer with their own code.
    for (const char* bad : {"a{b", "a}b", "a[b", "a]b", "a$b", "a\\b", "a\"b", "a\nb", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(109u, services.setupWASConfiguration(nullptr, "node1", bad, 2809, 1, 0, "zeviuser.xml"));
        // For stop the bad name is given as the node, the second argument, so node names are
        // checked too.
        EXPECT_EQ(39u, static_cast<unsigned>(services.startAppServer(bad, "node1")));
        EXPECT_EQ(40u, static_cast<unsigned>(services.stopAppServer("server1", bad)));
    }
    // Control file names with a blank, a parent step or a slash, or an empty one, are refused the
    // same way.
    for (const char* bad : {"my file.xml", "../x.xml", "dir/x.xml", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(109u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, bad));
    }
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

TEST_F(ZEVWSCPTest, RunnerFailuresAreReported) {
    std::string w = tree("was40");
    Services4 services(w);
    // With no runner hooked, start answers 84 without any recorded line.
    ZEVWSCP::setRunner(nullptr);
    EXPECT_EQ(84u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
    ZEVWSCP::setRunner(&ScriptRunner::run);
    // A runner failure code passes through unchanged as the set-up's answer, and no further run
    // follows it.
    ScriptRunner::forcedAnswer() = 61;
    EXPECT_EQ(61u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_EQ(1u, ScriptRunner::lines().size());
}

// Whatever the trace flags, no line of a 4.0 set-up, start or stop shows a password that the
// server's JVM arguments hold.
TEST_F(ZEVWSCPTest, NoTraceLineOfA40RunHoldsAPassword) {
    // Seeds foreign arguments holding two password properties with different key spellings, both
    // of which must be masked.
    std::string w = tree("was40");
    fs::create_directories(fs::path(w) / "logs" / "wscp");
    std::ofstream(fs::path(w) / "logs" / "wscp" / "server1.AdditionalCommandLineArgs")
        << "-Dcom.acme.db.password=s3cret -Dcom.acme.loginPassword=t0pSecret -Xmx256m";
    Services4 services(w);
    TAV6_Configure("*=0xffffffff");
    {
        // The capture holds only the lines traced while it is in scope, so the counts below cover
        // exactly these four calls.
        TAV6_Capture capture;
        EXPECT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
        EXPECT_EQ(0u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 0, 0, "zeviuser.xml"));
        EXPECT_EQ(0u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
        EXPECT_EQ(0u, static_cast<unsigned>(services.stopAppServer("server1", "node1")));
        TAV6_Reload();
        // The arguments were traced, their secrets masked.
        EXPECT_GT(capture.count("-Dcom.acme.db.password=********"), 0u);
        // Neither secret shows up in any traced line, whatever the key spelling.
        EXPECT_EQ(0u, capture.count("s3cret"));
        EXPECT_EQ(0u, capture.count("t0pSecret"));
    }
    // The server still has its own arguments.
    EXPECT_NE(std::string::npos, stored(w, "server1", "AdditionalCommandLineArgs").find("password=s3cret"));
}

TEST_F(ZEVWSCPTest, WithoutAJavaVersionASetUpIsRefused) {
    std::string w = tree("was40");
    // Built directly, with no Java version stored and an empty parameter file: the set-up answers
    // 34 before any script runs.
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    EXPECT_EQ(34u, services.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 0, "zeviuser.xml"));
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

TEST_F(ZEVWSCPTest, StartAndStopChangeTheServersState) {
    std::string w = tree("was40");
    Services4 services(w);
    // Start is sent as a single ApplicationServer start command; the simulated state file then
    // shows a different number for server1 after start and after stop.
    ASSERT_EQ(0u, static_cast<unsigned>(services.startAppServer("server1", "node1")));
    EXPECT_EQ("ApplicationServer start {/Node:node1/ApplicationServer:server1/}\n", lastCommands(w));
    EXPECT_NE(std::string::npos, read(fs::path(w) / "logs" / "zevsim.state").find("server1 3 "));
    ASSERT_EQ(0u, static_cast<unsigned>(services.stopAppServer("server1", "node1")));
    EXPECT_NE(std::string::npos, read(fs::path(w) / "logs" / "zevsim.state").find("server1 5 "));
}

// "Sh*" matches Shop, but the match is case-exact, so "shop" matches nothing. A braced full object
// name is restarted as given and comes back unchanged.
TEST_F(ZEVWSCPTest, ApplicationsAreRestartedByExactCaseMasks) {
    std::string w = tree("was40");
    Services4 services(w);
    RWSlistCollectables restarted;
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("Sh*", "server1", "", &restarted)));
    ASSERT_EQ(1u, restarted.entries());
    EXPECT_STREQ("Shop", static_cast<RWCollectableString*>(restarted.first())->data());
    // The restart run holds one stop and one start for each match, ending with an empty line.
    EXPECT_EQ("EnterpriseApp stop /EnterpriseApp:Shop/\nEnterpriseApp start /EnterpriseApp:Shop/\n\n",
              lastCommands(w));
    // The list owns its collectable strings, so they must be destroyed before the list is reused
    // and counted from zero.
    restarted.clearAndDestroy();
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("shop", "server1", "", &restarted)));
    EXPECT_EQ(0u, restarted.entries());
    ASSERT_EQ(0u, static_cast<unsigned>(services.restartApplications("{/EnterpriseApp:My App/}", "s", "", &restarted)));
    ASSERT_EQ(1u, restarted.entries());
    EXPECT_STREQ("{/EnterpriseApp:My App/}", static_cast<RWCollectableString*>(restarted.first())->data());
    restarted.clearAndDestroy();
}

// A clone's show output in the form of the scripting client, with the attributes the clone
// builder reads; an empty argument leaves that attribute out.
std::string cloneShow(const std::string& arguments, const std::string& boot, const std::string& generated,
                      const std::string& properties, const char* verbose = "false") {
    // Attributes are appended in a fixed order, with VerboseGC always last. Values are copied
    // verbatim, so callers supply their own braces ("{}" for an empty list).
    std::string text = "{JVMConfig {";
    if (!arguments.empty()) text += "{AdditionalCommandLineArgs " + arguments + "} ";
    if (!boot.empty()) text += "{BootClasspathPrepend " + boot + "} ";
    if (!generated.empty()) text += "{GeneratedCommandLineArgs " + generated + "} ";
    if (!properties.empty()) text += "{SystemProperties " + properties + "} ";
    return text + "{VerboseGC " + verbose + "}}}\n";
}

// Builds the clone's modify command from a show output without running anything. Answer 0 gives
// the head, the case's part and the closing braces; any other answer gives an empty command. Here
// 57 means nothing to change, 130 means the clone's own arguments hold verbose or an agent
// property, and 80 means no JVMConfig in the output.
TEST_F(ZEVWSCPTest, CloneCommands) {
    const std::string ctl = "/opt/i/config/zeviuser.xml";
    const std::string parms = "/opt/i/zev.xml";
    // Left open on purpose: each case closes it, adding a verbose option first or not.
    const std::string agentGenerated = "{-Xbootclasspath/p:" + Jars + " -Dcom.telvor.zev.instrument.user_control_file=" +
                                       ctl + " -Dcom.telvor.zev.instrument.agent_parms=" + parms;
    const std::string head = "ApplicationServer modify {/Node:n/ApplicationServer:s/} -attribute { { JVMConfig { ";
    // The agent's two properties as {name value} pairs, the form SystemProperties takes in the
    // command.
    const std::string agentProperties = "{com.telvor.zev.instrument.user_control_file " + ctl +
                                        "} {com.telvor.zev.instrument.agent_parms " + parms + "}";
    // A verbose request alone, even with enable 0, adds the agent's jars and properties. Foreign
    // jars stay after the agent's, and a property of another value stays before the agent's pair.
    // A removal drops every agent jar and property wherever it points, leaving empty attributes
    // when nothing else remains.
    struct Case {
        const char* name;
        int enable, verboseGC;
        std::string show;
        unsigned rc;
        // Empty in every case whose answer is not 0.
        std::string command;  // after the head, before " } } }"
    } cases[] = {
        {"verbose on a bare clone", 1, 1, cloneShow("{}", "{}", "{}", "{}"), 0,
         "{BootClasspathPrepend " + Jars + "} {SystemProperties { " + agentProperties + "}} {VerboseGC true}"},
        {"verbose with nothing shown but JVMConfig", 0, 1, "{JVMConfig {}}", 0,
         "{BootClasspathPrepend " + Jars + "} {SystemProperties { " + agentProperties + "}} {VerboseGC true}"},
        {"verbose already in force", 1, 1, cloneShow("{}", "{}", agentGenerated + " -verbose:gc}", "{}"), 57, ""},
        {"set-up turns verbose off only", 1, 0, cloneShow("{-Xmx256m}", "{}", agentGenerated + " -verbosegc}", "{}"),
         0, " {VerboseGC false}"},
        {"set-up already in force", 1, 0, cloneShow("{}", "{}", agentGenerated + "}", "{}"), 57, ""},
        {"set-up against verbose of the clone's own arguments", 1, 0, cloneShow("{-verbosegc}", "{}", "{-verbosegc}", "{}"),
         130, ""},
        {"set-up keeps foreign entries and a property of another value", 1, 0,
         cloneShow("{}", "/x/a.jar", "{-Xbootclasspath/p:/x/a.jar}",
                   "{{com.telvor.zev.instrument.user_control_file /old.xml}}"),
         0,
         "{BootClasspathPrepend " + Jars + ":/x/a.jar} {SystemProperties {{com.telvor.zev.instrument.user_control_file "
         "/old.xml} " + agentProperties + "}} {VerboseGC false}"},
        {"removal with nothing of the agent's", 0, 0, cloneShow("{-Xmx256m}", "{}", "{-Xmx256m}", "{}"), 57, ""},
        {"removal keeps foreign entries and properties", 0, 0,
         cloneShow("{-Xmx256m}", "/x/a.jar:/t/classes/zevwa.jar", agentGenerated + "}",
                   "{{a 1} {com.telvor.zev.instrument.agent_parms /t/zev.xml} {b 2}}"),
         0, "{BootClasspathPrepend /x/a.jar} {SystemProperties {{a 1} {b 2}}} {VerboseGC false}"},
        {"removal of everything", 0, 0,
         cloneShow("{}", "{" + Jars + "}", agentGenerated + " -verbosegc}",
                   "{ {com.telvor.zev.instrument.control_file /c.xml} " + agentProperties + " }"),
         0, "{BootClasspathPrepend } {SystemProperties } {VerboseGC false}"},
        {"removal against verbose of the clone's own arguments", 0, 0,
         cloneShow("{-verbosegc}", "{}", agentGenerated + "}", "{}"), 130, ""},
        {"removal against the agent's property in the clone's own arguments", 0, 0,
         cloneShow("{-Dcom.telvor.zev.instrument.agent_parms=/elsewhere.xml}", "{}", agentGenerated + "}", "{}"), 130, ""},
        {"no JVMConfig in the show output", 1, 1, "wscp: cannot connect\n", 80, ""},
    };
    Services4 services(tree("was40"));
    // Needed so that the control file in the expected properties is zeviuser.xml; one object
    // serves every case, since nothing is run.
    services.setUserControlFile("zeviuser.xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZEVReturnCode rc;
        RWCString command = services.setCloneProfilerParmsWSCPCommand("n", "s", c.show.c_str(), c.enable, c.verboseGC, rc);
        EXPECT_EQ(c.rc, static_cast<unsigned>(rc));
        // A failed build must give an empty command, not a partial one.
        EXPECT_EQ(c.rc == 0 ? head + c.command + " } } }" : std::string(), command.data());
    }
}

TEST_F(ZEVWSCPTest, AClonesSetUpAndRemovalAgainstTheClient) {
    std::string w = tree("was40");
    Services4 services(w);
    // A clone's set-up stores the jars, verbose and the agent's properties under server2.
    ASSERT_EQ(0u, services.setupWASCloneConfiguration(nullptr, "node1", "server2", 2809, 1, 1, "zeviuser.xml"));
    EXPECT_EQ(Jars, stored(w, "server2", "BootClasspathPrepend"));
    EXPECT_EQ("true", stored(w, "server2", "VerboseGC"));
    EXPECT_NE(std::string::npos, stored(w, "server2", "SystemProperties").find("agent_parms /opt/i/zev.xml"));
    // The client's generated line now shows the agent's options: the same request is done.
    EXPECT_EQ(57u, services.setupWASCloneConfiguration(nullptr, "node1", "server2", 2809, 1, 1, "zeviuser.xml"));
    ASSERT_EQ(0u, services.setupWASCloneConfiguration(nullptr, "node1", "server2", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ("", stored(w, "server2", "BootClasspathPrepend"));
    EXPECT_EQ("false", stored(w, "server2", "VerboseGC"));
    // A second removal also answers 57. The four calls make six runs in all, and the refused name
    // below adds none.
    EXPECT_EQ(57u, services.setupWASCloneConfiguration(nullptr, "node1", "server2", 2809, 0, 0, "zeviuser.xml"));
    EXPECT_EQ(6u, ScriptRunner::lines().size());
    EXPECT_EQ(109u, services.setupWASCloneConfiguration(nullptr, "node1", "a$b", 2809, 1, 1, "zeviuser.xml"));
    EXPECT_EQ(6u, ScriptRunner::lines().size());
}

TEST_F(ZEVWSCPTest, OnlyA40ObjectConfiguresClones) {
    Services35 classic(tree("was35"));
    // The 5 object is built with no tree at all; it is never meant to run a script here.
    ZEVWAS5ConfigServices v5("/opt/was", "/opt/i", "", "", 0, "6.1.0.0");
    for (ZEVWASConfigServices* services : std::initializer_list<ZEVWASConfigServices*>{&classic, &v5}) {
        // Only the 4.0 object configures clones: the others answer 131 and build no command,
        // without any run.
        EXPECT_EQ(131u, services->setupWASCloneConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml"));
        ZEVReturnCode rc;
        EXPECT_STREQ("", services->setCloneProfilerParmsWSCPCommand("n", "s", cloneShow("{}", "{}", "{}", "{}").c_str(), 1,
                                                                    1, rc).data());
    }
    EXPECT_TRUE(ScriptRunner::lines().empty());
}

// A word is a braced group kept whole with its blanks, or a run of non-blank characters. A word is
// only taken once whitespace follows it, so a last word with no newline is dropped; an unclosed
// brace and an empty output give no words.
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
    // Held in a unique_ptr so the test can end its life at a chosen point and check that the files
    // are removed.
    auto client = std::make_unique<ZEVWSCP>(&services);
    ASSERT_EQ(0u, static_cast<unsigned>(client->start()));
    std::istringstream words(client->getCommandLine());
    std::string script, p, props, f, commands;
    // The command line is read as five blank-separated words: the script, the two flags and the
    // two file paths.
    words >> script >> p >> props >> f >> commands;
    for (const std::string& file : {props, commands}) {
        struct stat info;
        ASSERT_EQ(0, ::stat(file.c_str(), &info)) << file;
        // Only the owner may read or write either file.
        EXPECT_EQ(0600u, info.st_mode & 0777) << file;
    }
    EXPECT_NE(std::string::npos, read(props).find("wscp.hostPort=0"));
    client->execute("EnterpriseApp list");
    EXPECT_EQ(0u, static_cast<unsigned>(client->stop()));
    EXPECT_NE(std::string::npos, std::string(client->getStdOut()).find("/EnterpriseApp:Shop/"));
    // The copy of the first run's properties never holds the fixture's secret.
    EXPECT_EQ(std::string::npos, read(fs::path(w) / "logs" / "wscp" / "run-1.props").find("sim-fixture-secret"));
    client.reset();
    // Destroying the client removes both temporary files.
    EXPECT_FALSE(fs::exists(props));
    EXPECT_FALSE(fs::exists(commands));
}

// With the agent's temporary folder full (its writes fail with ENOSPC; the files are made but stay
// empty), a run whose properties or command file is not written whole is not made: the client
// would run what is left, an empty command file, do nothing and answer that all went well. The
// start, stop and set-up of 3.5 and 4.0 servers answer 77 and tell the operator that the agent's
// temporary file could not be written; the server is left as it was and the files go. A set-up
// whose show ran and whose modify cannot be written changes nothing either.
TEST_F(ZEVWSCPTest, ARunWhoseFilesAreNotWrittenWholeIsNotMadeAndSaysWhy) {
    const std::string w35 = tree("was35"), w40 = tree("was40");
    Services35 services35(w35);
    Services4 services4(w40);
    // Wraps each operation so that 3.5 and 4.0 objects can share one table.
    typedef std::function<unsigned(ZEVWASConfigServices&)> Operation;
    const Operation start = [](ZEVWASConfigServices& s) { return static_cast<unsigned>(s.startAppServer("server1", "node1")); };
    const Operation stop = [](ZEVWASConfigServices& s) { return static_cast<unsigned>(s.stopAppServer("server1", "node1")); };
    const Operation setUp = [](ZEVWASConfigServices& s) {
        return s.setupWASConfiguration(nullptr, "node1", "server1", 2809, 1, 1, "zeviuser.xml");
    };
    const Operation restart = [](ZEVWASConfigServices& s) {
        RWSlistCollectables restarted;
        const unsigned rc = static_cast<unsigned>(s.restartApplications("Sh*", "server1", "", &restarted));
        restarted.clearAndDestroy();
        return rc;
    };
    // Temporary files are named ZEV_<pid>_…, which lets the full folder and the leftover check
    // below pick out this process's files.
    const std::string prefix = "ZEV_" + std::to_string(getpid()) + "_";
    const std::string notWritten = "the agent's temporary file could not be written";
    struct Case {
        const char* name;
        ZEVWASConfigServices* services;
        const std::string* w;
        Operation operation;
        // An empty extension makes every file full; upper-case extensions select the properties or
        // the command file.
        const char* fullFile;  // the extension of the files that cannot be written
        // With one .TMP file passing, the show's command file is written whole and its run is made
        // (hence one run), and the modify's file then fails.
        int passing;           // files of that extension written before it fills
        std::size_t runs;
    } cases[] = {
        {"3.5 start, its properties file", &services35, &w35, start, ".PROPS", 0, 0},
        {"3.5 stop, its command file", &services35, &w35, stop, ".TMP", 0, 0},
        {"4.0 start, its command file", &services4, &w40, start, ".TMP", 0, 0},
        {"4.0 stop, its properties file", &services4, &w40, stop, ".PROPS", 0, 0},
        {"4.0 set-up, its show's files", &services4, &w40, setUp, "", 0, 0},
        {"4.0 set-up, its modify's command file", &services4, &w40, setUp, ".TMP", 1, 1},
        {"4.0 application restart, its list's command file", &services4, &w40, restart, ".TMP", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRunner::lines().clear();
        // Clears any cause left by an earlier case, so the check below sees only this case's
        // cause.
        ZEVCommandCause::take();
        const fs::path state = fs::path(*c.w) / "logs" / "zevsim.state";
        const std::string before = read(state);
        {
            // Scoped so that the folder is usable again before the state and the leftover files
            // are checked.
            FullTemporaryFolder full("/tmp", prefix, c.fullFile, c.passing);
            EXPECT_EQ(77u, c.operation(*c.services));
            // Shows the fault was actually reached, not bypassed.
            EXPECT_GT(full.filled(), 0);
        }
        EXPECT_EQ(notWritten, ZEVCommandCause::take());
        EXPECT_EQ(c.runs, ScriptRunner::lines().size());
        EXPECT_EQ(before, read(state));
        EXPECT_EQ("", stored(*c.w, "server1", "CommandLineArgs") + stored(*c.w, "server1", "AdditionalCommandLineArgs"));
        // rfind at position 0 tests for the prefix, so no file of this process may remain in /tmp.
        for (const auto& entry : fs::directory_iterator("/tmp"))
            EXPECT_NE(0u, entry.path().filename().string().rfind(prefix, 0)) << entry.path();
    }
    // Without the fault the same runs are made, and tell nothing.
    EXPECT_EQ(0u, start(services4));
    EXPECT_EQ(0u, setUp(services4));
    EXPECT_EQ("", ZEVCommandCause::take());
    EXPECT_NE(std::string::npos, read(fs::path(w40) / "logs" / "zevsim.state").find("server1 3 "));
}

// A command longer than the stream's buffer meets the full folder as it is written: execute
// answers 77 at once, and stop answers it again and runs nothing.
TEST_F(ZEVWSCPTest, ACommandThatCannotBeWrittenIsNotRun) {
    Services4 services(tree("was40"));
    // No passing count is given, so every .TMP file of this process is full from the first write.
    FullTemporaryFolder full("/tmp", "ZEV_" + std::to_string(getpid()) + "_", ".TMP");
    ZEVWSCP client(&services);
    // Start still answers 0, because nothing has reached the full folder yet.
    ASSERT_EQ(0u, static_cast<unsigned>(client.start()));
    ZEVCommandCause::take();
    // 64 KiB of text forces a write through the stream's buffer, which meets the full folder.
    EXPECT_EQ(77u, static_cast<unsigned>(client.execute(("EnterpriseApp list " + std::string(64 * 1024, 'x')).c_str())));
    EXPECT_EQ("the agent's temporary file could not be written", ZEVCommandCause::take());
    EXPECT_EQ(77u, static_cast<unsigned>(client.execute("EnterpriseApp list")));
    EXPECT_EQ(77u, static_cast<unsigned>(client.stop()));
    EXPECT_TRUE(ScriptRunner::lines().empty());
    // Only one write failed: once the command is lost, the later execute and the stop answer 77
    // without writing again.
    EXPECT_EQ(1, full.filled());
}

// The copy the client keeps of a properties file holds no part of a password, also where a
// line ending in an odd number of backslashes goes on in the next line (a properties file's
// logical line), and keeps every other line as it was.
TEST_F(ZEVWSCPTest, TheKeptPropertiesHoldNoPartOfAPasswordContinuedOrNot) {
    // Each case feeds its own properties file straight to the simulated script. The copy the
    // script keeps must lose every piece of a password value, including the pieces on continuation
    // lines, yet keep other lines, and continuations of other values, exactly as written.
    std::string w = tree("was40");
    struct Case {
        const char* name;
        const char* text;
        std::vector<const char*> secrets;  // none may be in the copy
        std::vector<const char*> kept;     // each must be
    } cases[] = {
        {"one line", "com.ibm.CORBA.loginPassword=sim-whole\n", {"sim-whole"},
         {"com.ibm.CORBA.loginPassword=********\n"}},
        {"continued once", "com.ibm.CORBA.loginPassword=sim-first\\\n    sim-second\nwscp.hostPort=900\n",
         {"sim-first", "sim-second"}, {"com.ibm.CORBA.loginPassword=********\nwscp.hostPort=900\n"}},
        {"continued twice", "com.ibm.ssl.keyStorePassword: sim-a\\\n  sim-b\\\n\tsim-c\nnext=1\n",
         {"sim-a", "sim-b", "sim-c"}, {"com.ibm.ssl.keyStorePassword: ********\nnext=1\n"}},
        {"value only on the next line", "trustStorePassword=\\\n   sim-later\n", {"sim-later"},
         {"trustStorePassword=********\n"}},
        {"key continued", "com.ibm.CORBA.login\\\n  Password sim-split\n", {"sim-split"}, {}},
        {"last line continued", "loginPassword=sim-end\\", {"sim-end"}, {"loginPassword=********\n"}},
        {"an escaped backslash ends the line", "dir=C:\\\\\nloginPassword=sim-even\n", {"sim-even"},
         {"dir=C:\\\\\nloginPassword=********\n"}},
        {"a comment does not go on", "# note \\\nloginPassword=sim-after\n", {"sim-after"},
         {"# note \\\nloginPassword=********\n"}},
        {"other values stay continued", "wscp.hostPort=9\\\n  00\n", {}, {"wscp.hostPort=9\\\n  00\n"}},
    };
    // The tree is fresh and each case makes one run, so the copy of case N is run-N.props.
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path props = fs::path(world.folder()) / "continued.props";
        // Overwritten for every case, so each run reads only that case's text.
        std::ofstream(props) << c.text;
        const std::string line = w + "/bin/wscp.sh -p " + props.string() + " -c EnterpriseApp";
        ZEVWSCP::Result result;
        ASSERT_EQ(0u, ScriptRunner::run(0, line.c_str(), 0, result));
        const std::string copy = read(fs::path(w) / "logs" / "wscp" / ("run-" + std::to_string(++run) + ".props"));
        // No secret piece may appear anywhere in the copy.
        for (const char* secret : c.secrets) EXPECT_EQ(std::string::npos, copy.find(secret)) << secret << " in\n" << copy;
        // Each kept text must appear verbatim; where the key itself is split only the secret is
        // checked.
        for (const char* part : c.kept) EXPECT_NE(std::string::npos, copy.find(part)) << part << " not in\n" << copy;
    }
}

}  // namespace
