// The Java PMI client of one WebSphere family (ZEV_PMI_FAMILY) against the simulated client:
// its creation, Java exceptions and their report, the recovery after a fatal one, the
// administrative server's status and the execution of every kind of collection request.
// What the client was asked is read from the simulated client's journal; what it answers is
// set by scenario files. The JVM runs with -Xcheck:jni, and ctest fails a case on any JNI
// warning.
//
// A process hosts one JVM: run the cases through ctest, one process each.
#include "PmiAgentTest.h"
#include "PmiFamilyVariant.h"
#include "PmiTestWorld.h"

#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"
#include "agent/pmi/EPMServletCollectionRequest.h"
#include "agent/records/ZEVSample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "agent/websphere/ZEVWASConfigServices.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

typedef ZEVEPMDataCollector::EPMCollectionRequest Request;

// One row per family: the simulated tree and instance root, the family tag of the journal, the
// factory call journalled at start-up and the class of the family's client exception.
struct Family {
    int code;
    const char* tree;
    const char* instance;
    const char* journalFamily;
    const char* factoryCall;  // as the journal shows it, trace word 1 (flags 0x80)
    const char* exceptionClass;
};

// A ZEV_PMI_FAMILY with no row aborts at once; 5.x, 6.0 and 6.1 share one exception class.
const Family& family() {
    static const Family families[] = {
        {35, "was35", "", "3.5", "getEPMClient(900, 1, null)", "com/telvor/zev/ZEVEPMException"},
        {40, "was40", "", "4.0", "getPMIClient(2809, 1, null)", "com/telvor/zev/was4/ZEVPMIException"},
        {50, "was51", "instances/inst1", "5.x", "getPMIClient(\"5.1.1.3\", 1, null)",
         "com/telvor/zev/was5/ZEVPMIException"},
        {60, "was60", "profiles/AppSrv01", "6.x", "getWAS6PMIClient(\"6.0.2.5\", 1, null)",
         "com/telvor/zev/was5/ZEVPMIException"},
        {61, "was61", "profiles/AppSrv01", "6.x", "getWAS6PMIClient(\"6.1.0.0\", 1, null)",
         "com/telvor/zev/was5/ZEVPMIException"},
    };
    for (const Family& f : families)
        if (f.code == ZEV_PMI_FAMILY) return f;
    std::abort();
}

// True for 3.5 and 4.0, whose clients make no cache, J2C, ORB, session, thread pool or WLM calls.
bool preFive() { return ZEV_PMI_FAMILY < 50; }

// A request type no collector knows: the probe runs test code on the collector thread.
constexpr long long ProbeType = 0x4000000000000LL;

// A collector of the built family with one extra request type. onCollector stores a job and
// submits a ProbeType request; process runs the job inside runFramed on the collector thread and
// completes the request with the frame's code. Every other type goes to the family's own process.
class Probe : public Variant {
public:
    // shutdown is called while the members, job included, still exist.
    ~Probe() override { shutdown(); }

    // Runs the job on the collector thread (it owns the JNI environment) in a frame of its
    // own; answers the frame's code.
    unsigned onCollector(const std::function<void(Probe&, JNIEnv*)>& work) {
        // The job is stored before the request is submitted, so process picks up this job and not
        // a previous one.
        job = work;
        Request request(ProbeType, "probe");
        startProcessing(request);
        while (RWCollectable* item = request.get()) delete item;
        return request.getReturnCode();
    }

    unsigned process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) override {
        if (request->getType() != ProbeType) return Variant::process(request, mark);
        // The job receives the collector and its own env, and runs inside the frame named here.
        unsigned rc = runFramed("ZEVTEST", "Probe::process", [&] { job(*this, env); });
        request->setComplete(rc);
        return rc;
    }

private:
    std::function<void(Probe&, JNIEnv*)> job;
};

// A client exception of the family: message number, status, variables (nullopt: a null
// element), made on the collector thread.
jthrowable clientException(JNIEnv* env, int id, int status, const std::vector<std::optional<std::string>>& vars) {
    // The family class is expected to have an (int, int, String[]) constructor; array elements
    // that are not set stay null, which is how nullopt becomes a null variable.
    jclass type = env->FindClass(family().exceptionClass);
    jclass string = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(vars.size()), string, nullptr);
    for (std::size_t i = 0; i < vars.size(); ++i)
        if (vars[i]) env->SetObjectArrayElement(array, static_cast<jsize>(i), env->NewStringUTF(vars[i]->c_str()));
    jmethodID make = env->GetMethodID(type, "<init>", "(II[Ljava/lang/String;)V");
    return static_cast<jthrowable>(env->NewObject(type, make, id, status, array));
}

// An exception outside the client's class: the report test looks for its "no cell" text in the
// serious-exception trace line.
jthrowable foreignException(JNIEnv* env) {
    jclass type = env->FindClass("java/lang/NullPointerException");
    jmethodID make = env->GetMethodID(type, "<init>", "(Ljava/lang/String;)V");
    return static_cast<jthrowable>(env->NewObject(type, make, env->NewStringUTF("no cell")));
}

// The request's return code and the sample type of each item, in the order taken.
struct Taken {
    unsigned code;
    std::vector<int> types;
};

// Submits the request, takes its samples out and deletes them.
Taken run(ZEVEPMDataCollector& collector, Request& request) {
    collector.startProcessing(request);
    Taken taken{0, {}};
    // Each item is read as a ZEVSample; its type is kept before the item is deleted.
    while (RWCollectable* item = request.get()) {
        taken.types.push_back(static_cast<ZEVSample*>(item)->getSampleType());
        delete item;
    }
    taken.code = request.getReturnCode();
    return taken;
}

// Each case gets a PmiTestWorld and builds the agent home by hand inside its folder. The journal,
// scenario and state paths reach the simulated client through the JVM options. The collector is
// made by start() or by the case itself.
class ZEVEPMClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        TAV6_Configure("*=0x80");
        ZEVPMISamples::registerClasses();
        ZEVWASConfigServices::registerServices();
        home = world.folder() + "/home";
        fs::create_directories(home + "/logs");
        fs::create_symlink(std::string(ZEV_SIM_DIR) + "/home/classes", home + "/classes");
        setenv("TELVORHOME", home.c_str(), 1);
        setenv("BinPath", world.folder().c_str(), 1);
        setenv("VUAXO_LOG_PATH", world.folder().c_str(), 1);
        std::string was = std::string(ZEV_SIM_DIR) + "/was/" + family().tree;
        world.parms().setWASAppServerRoot(was.c_str());
        // 3.5 and 4.0 have no instance root, so they get an empty one.
        world.parms().setWASInstanceRoot(*family().instance ? (was + "/" + family().instance).c_str() : "");
        journal = world.folder() + "/journal";
        scenario = world.folder() + "/scenario";
        std::string state = world.folder() + "/zevsim.state";
        std::string options = "-Xcheck:jni -Dzev.standin.journal=" + journal + " -Dzev.standin.scenario=" + scenario +
                              " -Dzev.standin.state=" + state;
        world.parms().setJVMExtraOptions(options.c_str());
    }

    // Starts the collector and waits until its client serves.
    void start() {
        collector.reset(new Probe());
        ASSERT_EQ(1, collector->startBackgroundThread());
        // An empty job completing with 0 shows the collector thread is serving requests.
        ASSERT_EQ(0u, collector->onCollector([](Probe&, JNIEnv*) {}));
    }

    // The scenario is written to a side file and renamed into place, so the client reads either
    // the old scenario or the whole new one.
    void writeScenario(const std::string& text) {
        std::ofstream(scenario + ".new") << text;
        fs::rename(scenario + ".new", scenario);
    }

    std::vector<std::string> calls() const { return journalCalls(journal); }
    std::string journalText() const {
        std::string text;
        for (const std::string& call : calls()) text += call + "\n";
        return text;
    }
    int countCalls(const std::string& prefix) const {
        int n = 0;
        // rfind with position 0 only matches at the start, which makes this a prefix test.
        for (const std::string& call : calls()) n += call.rfind(prefix, 0) == 0;
        return n;
    }
    // Waits (bounded) until the journal holds `count` calls beginning with the prefix.
    bool awaitCalls(const std::string& prefix, int count) const {
        // At most about 30 s: 3000 polls 10 ms apart, and unlike eventually there is no last check
        // after the loop.
        for (int i = 0; i < 3000; ++i) {
            if (countCalls(prefix) >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Members are destroyed in reverse order, so the collector goes before the world clears the
    // hook and removes the folder it runs in.
    PmiTestWorld world;
    std::string home, journal, scenario;
    std::unique_ptr<Probe> collector;
};

TEST_F(ZEVEPMClientTest, TheFactoryGetsTheFamilysArgumentsAndTheClientIsSetUp) {
    start();
    std::vector<std::string> made = calls();
    ASSERT_GE(made.size(), 4u);
    // BinPath and VUAXO_LOG_PATH both name the world folder, which is where the Java log file must
    // be.
    EXPECT_EQ("setTAV6LogFile(\"" + world.folder() + "/ZEVTAV6_Java.log\")", made[0]);
    EXPECT_EQ(0u, made[0].rfind("setTAV6LogFile(", 0));
    EXPECT_EQ(family().factoryCall, made[1]);
    EXPECT_EQ("getLocalHostName()", made[2]);
    EXPECT_EQ("getAdminServer()", made[3]);
    // setDelimiter('\n') is counted over the whole journal and must occur exactly once.
    EXPECT_EQ(1, countCalls("setDelimiter('\\n')"));
    EXPECT_NE(std::string(), collector->getEPMHostName());
    // The administrative server's row of the cell: Running, the simulated JVM's process.
    EXPECT_EQ(3, collector->getAdminServerStatus());
    EXPECT_NE(0u, collector->getAdminServerProcessId());
    EXPECT_GT(collector->getAdminServerStartTime(), 0);
}

TEST_F(ZEVEPMClientTest, TheConfiguredNodeNameReachesTheFactory) {
    world.parms().setConfigNodeName("simnode");
    start();
    std::string expected = family().factoryCall;
    // The factory's last null argument becomes the quoted node name; for 4.0 this gives
    // getPMIClient(2809, 1, "simnode").
    expected.replace(expected.rfind("null"), 4, "\"simnode\"");
    EXPECT_EQ(1, countCalls(expected));
    // The configured node name is also the host name the collector reports.
    EXPECT_STREQ("simnode", collector->getEPMHostName());
}

TEST_F(ZEVEPMClientTest, ALogFileTheClientCannotOpenGivesMessage52AndTheClientServesOn) {
    // Scenario syntax: "on <call>", its answer lines, then "end"; here setTAV6LogFile answers
    // false.
    writeScenario("on setTAV6LogFile\n  bool false\nend\n");
    start();
    // The log file failure is reported once, and start-up still goes on to ask for the host name.
    EXPECT_EQ(1, world.count("ZEV0052E"));
    EXPECT_EQ(1, countCalls("getLocalHostName()"));
}

TEST_F(ZEVEPMClientTest, AFactoryAnsweringNullIsRetriedAndLeavesNoClient) {
    std::string factory = family().factoryCall;
    // Only the method name is matched, for example getEPMClient for 3.5, so calls with any
    // arguments are caught.
    factory = factory.substr(0, factory.find('('));
    // times 1: only the first factory call answers null, and the retry gets the simulated client's
    // normal answer.
    writeScenario("on " + factory + "\n  times 1\n  null\nend\n");
    collector.reset(new Probe());
    ASSERT_EQ(1, collector->startBackgroundThread());
    // The failed attempt is reported once and requests meanwhile are refused.
    for (int i = 0; i < 3000 && world.count("ZEV0101E") == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(1, world.count("ZEV0101E"));
    // While there is no client, the status reads 5 and no host name has been asked for.
    EXPECT_EQ(5, collector->getAdminServerStatus());
    EXPECT_EQ(0, countCalls("getLocalHostName"));
    Request refused(Request::EPMAppServerData, "server1");
    // A request made while there is no client completes with 34.
    EXPECT_EQ(34u, run(*collector, refused).code);
    // The retry (a submission wakes the thread) makes the client.
    EXPECT_TRUE(awaitCalls(factory, 2));
    EXPECT_EQ(0u, collector->onCollector([](Probe&, JNIEnv*) {}));
    // The host name is asked for only once the retry has made a client.
    EXPECT_EQ(1, countCalls("getLocalHostName()"));
}

#if ZEV_PMI_FAMILY == 35
// A classes tree whose client lacks setTAV6LogFile: the factory call becomes the first journal
// line.
TEST_F(ZEVEPMClientTest, AClientWithoutTheLogFileMethodIsMadeAllTheSame) {
    // Only the link is replaced; the simulated tree behind it stays as it is.
    fs::remove(home + "/classes");
    fs::create_symlink(std::string(ZEV_SIM_DIR) + "/classes-nolog", home + "/classes");
    start();
    EXPECT_EQ(0, countCalls("setTAV6LogFile"));
    EXPECT_EQ(family().factoryCall, calls().at(0));
}
#endif

// expected is printJavaException's answer, javaError the collector's Java error message
// afterwards, and message and text what must be logged.
struct ReportCase {
    const char* name;
    int id;                                    // -1: a foreign exception
    std::vector<std::optional<std::string>> vars;
    int expected;
    const char* message;                       // identifier logged, or "" for none
    std::string javaError;
    std::string text;                          // the logged text contains it
};

TEST_F(ZEVEPMClientTest, ExceptionReportsFollowTheMessageTable) {
    // A 150-character variable is cut to 100 characters, both in the stored error and in the
    // logged text.
    const std::string long150(150, 'x');
    // The logged text fills eight variable slots: three variables leave five "n/a", twelve keep
    // only v0 to v7, and a null variable and those after it show "n/a". A number the table lacks
    // is answered and stored but logs nothing.
    const std::vector<ReportCase> cases = {
        {"no number", 0, {"a"}, 0, "", "", ""},
        {"three variables", 110, {"a", "b", "c"}, 110, "ZEV0110I", "a", "a b c n/a n/a n/a n/a n/a"},
        {"no variables", 101, {}, 101, "ZEV0101E", "n/a", ": n/a."},
        {"twelve variables", 110,
         {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11"}, 110, "ZEV0110I", "v0",
         "v0 v1 v2 v3 v4 v5 v6 v7"},
        {"a null variable at index 2", 110, {"a", "b", std::nullopt, "d"}, 110, "ZEV0110I", "a",
         "a b n/a n/a n/a n/a n/a n/a"},
        {"150 characters", 101, {long150}, 101, "ZEV0101E", std::string(100, 'x'), std::string(100, 'x') + "."},
        {"a number the table lacks", 9999, {"a"}, 9999, "", "a", ""},
        {"foreign", -1, {}, 0, "", "", ""},
    };
    // A fresh collector per case keeps one case's stored error and state out of the next.
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        collector.reset();
        start();
        // Start-up may already have logged messages, so new ones are counted from here.
        int before = static_cast<int>(world.identifiers().size());
        // -2 stays in place if the job never runs.
        int result = -2;
        int fatal = -2;
        // Trace lines are captured around the job so the foreign case's serious-exception line can
        // be found.
        TAV6_CaptureStart();
        EXPECT_EQ(0u, collector->onCollector([&](Probe& probe, JNIEnv* env) {
            jthrowable exception = c.id < 0 ? foreignException(env) : clientException(env, c.id, 0, c.vars);
            result = probe.printJavaException(exception, "ZEVEPMClientTest");
            fatal = probe.isFatalException(exception);
        }));
        std::vector<TAV6_CapturedLine> lines = TAV6_CaptureStop();
        EXPECT_EQ(c.expected, result);
        // Each client exception here has status 0 and is fatal; the foreign one never is.
        EXPECT_EQ(c.id < 0 ? 0 : 1, fatal);
        EXPECT_EQ(c.javaError, collector->getJavaErrorMessage());
        std::vector<std::string> ids = world.identifiers();
        std::vector<std::string> texts = world.texts();
        // An empty identifier means the case must log no message at all.
        if (*c.message) {
            ASSERT_EQ(before + 1, static_cast<int>(ids.size()));
            EXPECT_EQ(c.message, ids.back());
            EXPECT_NE(std::string::npos, texts.back().find(c.text)) << texts.back();
        } else {
            EXPECT_EQ(before, static_cast<int>(ids.size()));
        }
        bool serious = false;
        for (const TAV6_CapturedLine& line : lines)
            serious = serious || line.text.find("Serious Java exception info: java.lang.NullPointerException: no cell") !=
                                     std::string::npos;
        EXPECT_EQ(c.id < 0, serious);
    }
}

TEST_F(ZEVEPMClientTest, OnlyAClientExceptionOfStatusZeroIsFatalAndReportingOffAnswersOne) {
    start();
    // Set beforehand so the test can show that no call below overwrites it.
    collector->setJavaErrorMessage("kept");
    EXPECT_EQ(0u, collector->onCollector([&](Probe& probe, JNIEnv* env) {
        EXPECT_EQ(1, probe.isFatalException(clientException(env, 101, 0, {})));
        EXPECT_EQ(0, probe.isFatalException(clientException(env, 101, 1, {})));
        EXPECT_EQ(0, probe.isFatalException(foreignException(env)));
        EXPECT_EQ(110, probe.getJavaExceptionCode(clientException(env, 110, 1, {"a"})));
        EXPECT_EQ(0, probe.getJavaExceptionCode(foreignException(env)));
        // With reporting off, printJavaException answers 1 and logs nothing.
        probe.setDebugJavaException(0);
        EXPECT_EQ(1, probe.printJavaException(clientException(env, 110, 1, {"a"}), "ZEVEPMClientTest"));
        // Restored so that later jobs report again.
        probe.setDebugJavaException(1);
    }));
    EXPECT_STREQ("kept", collector->getJavaErrorMessage());
    EXPECT_EQ(0, world.count("ZEV0110I"));
}

TEST_F(ZEVEPMClientTest, AFatalThrowCompletesItsRequestWith31AndTheClientRecovers) {
    start();
    // takeSamples throws a fatal 100 once; the first two getRemoteReferences calls throw 101 and
    // the third answers.
    writeScenario(
        "on takeSamples\n  times 1\n  throw 100 0 \"lost the cell\"\nend\n"
        "on getRemoteReferences\n  times 2\n  throw 101 0 cellmanager\nend\n");
    Request failing(Request::EPMAllPMIData, "server1");
    // The fatal throw completes its request with 31 and logs ZEV0100E once.
    EXPECT_EQ(31u, run(*collector, failing).code);
    EXPECT_EQ(1, world.count("ZEV0100E"));
    // While the references cannot be renewed, each submission is turned away at once (and
    // wakes the renewal); once they are renewed the same client serves on.
    std::vector<unsigned> codes;
    // Seeded with 34 so the loop makes at least one submission.
    Taken taken{34, {}};
    // At most 1000 submissions, 20 ms apart after the first, until one is no longer turned away
    // with 34.
    for (int i = 0; i < 1000 && taken.code == 34; ++i) {
        // A submission made while the collector still completes the last one joins that
        // same round of completions; a pause lets the round end and the renewal go on.
        if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Request next(Request::EPMAppServerData, "server1");
        taken = run(*collector, next);
        codes.push_back(taken.code);
    }
    ASSERT_GE(codes.size(), 2u) << journalText();
    // Every code before the last is 34, and the last one is 0 with a single server sample.
    EXPECT_EQ(std::vector<unsigned>(codes.size() - 1, 34u), std::vector<unsigned>(codes.begin(), codes.end() - 1));
    EXPECT_EQ(0u, taken.code) << journalText();
    EXPECT_EQ(std::vector<int>{1}, taken.types);
    // The first ten characters match the family's factory method, which is still called only once,
    // so the recovery renews references and makes no new client.
    EXPECT_EQ(1, countCalls(std::string(family().factoryCall).substr(0, 10)));
    // The two failing renewals plus the one that answers make three calls.
    EXPECT_EQ(3, countCalls("getRemoteReferences()"));
}

// Once the references answer, the recovery has done its work: an administrative server that is
// down (its status call failing for as long as it is) sends it round again neither at once nor
// later, and the request waiting behind the fatal one is served by the new frame.
TEST_F(ZEVEPMClientTest, AStatusCallThatFailsAfterTheReferencesAnswerEndsTheRecovery) {
    start();
    // The status call throws 101 for its first 50 calls, more than this test makes.
    writeScenario(
        "on takeSamples\n  times 1\n  throw 100 0 \"lost the cell\"\nend\n"
        "on getAdminServer\n  times 50\n  throw 101 0 cellmanager\nend\n");
    // These counts are taken after start-up, so only the recovery's own calls are compared.
    const int renewals = countCalls("getRemoteReferences()");
    const int statusCalls = countCalls("getAdminServer()");
    Request failing(Request::EPMAllPMIData, "server1");
    EXPECT_EQ(31u, run(*collector, failing).code);
    Request next(Request::EPMAppServerData, "server1");
    EXPECT_EQ(0u, run(*collector, next).code) << journalText();
    // The recovery makes exactly one renewal and one status call, and the failing status call
    // starts no further round.
    EXPECT_EQ(renewals + 1, countCalls("getRemoteReferences()")) << journalText();
    EXPECT_EQ(statusCalls + 1, countCalls("getAdminServer()")) << journalText();
    // Reported once; the cell's offline administrative server is no news after that.
    EXPECT_EQ(1, world.count("ZEV0101E"));
    // The failed status call leaves the server flagged offline, with status 5.
    EXPECT_EQ(1, collector->isAdminServerOffline());
    EXPECT_EQ(5, collector->getAdminServerStatus());
}

TEST_F(ZEVEPMClientTest, TheAdministrativeStatusFollowsTheClientsAnswers) {
    collector.reset(new Probe());
    // Before start, the status and start time read -1 and the process id 0.
    EXPECT_EQ(-1, collector->getAdminServerStatus());
    EXPECT_EQ(0u, collector->getAdminServerProcessId());
    EXPECT_EQ(-1, collector->getAdminServerStartTime());
    // empty: the status call answers an empty set.
    writeScenario("on getAdminServer\n  empty\nend\n");
    start();
    // An empty set changes nothing but the offline flag.
    EXPECT_EQ(-1, collector->getAdminServerStatus());
    EXPECT_EQ(0, collector->isAdminServerOffline());

    // Two rows are returned; only the nodeagent row's values (status 6, process 77, start 1000)
    // are taken.
    writeScenario(
        "on getAdminServer\n  row\n    instanceName=nodeagent\n    processId=77\n    currentStatus=6\n"
        "    startTime=1000\n  end\n  row\n    instanceName=other\n    processId=88\n    currentStatus=5\n  end\nend\n");
    EXPECT_EQ(0u, collector->onCollector([](Probe& probe, JNIEnv*) { EXPECT_EQ(0u, probe.determineAdminServerStatus()); }));
    EXPECT_EQ(6, collector->getAdminServerStatus());
    EXPECT_EQ(77u, collector->getAdminServerProcessId());
    EXPECT_EQ(1000, collector->getAdminServerStartTime());

    // 101 twice: printed and flagged once; the second is no news and never fatal.
    writeScenario("on getAdminServer\n  throw 101 0 cellmanager\nend\n");
    EXPECT_EQ(0u, collector->onCollector([](Probe& probe, JNIEnv*) {
        EXPECT_EQ(31u, probe.determineAdminServerStatus());
        EXPECT_EQ(1, probe.isAdminServerOffline());
        // A second 101 while offline answers 61 and logs nothing more.
        EXPECT_EQ(61u, probe.determineAdminServerStatus());
    }));
    EXPECT_EQ(1, world.count("ZEV0101E"));
    // The status keeps its last value of 6 while the server is offline.
    EXPECT_EQ(6, collector->getAdminServerStatus());
    // Another error while offline is printed, and fatal when it says so.
    writeScenario("on getAdminServer\n  throw 100 0 other\nend\n");
    EXPECT_EQ(0u, collector->onCollector([](Probe& probe, JNIEnv*) { EXPECT_EQ(31u, probe.determineAdminServerStatus()); }));
    EXPECT_EQ(1, world.count("ZEV0100E"));
    writeScenario("on getAdminServer\n  empty\nend\n");
    // An empty answer clears the offline flag.
    EXPECT_EQ(0u, collector->onCollector([](Probe& probe, JNIEnv*) { EXPECT_EQ(0u, probe.determineAdminServerStatus()); }));
    EXPECT_EQ(0, collector->isAdminServerOffline());
}

struct CollectionCase {
    const char* name;
    std::function<Request*()> make;
    std::string call;      // as journalled; "" when no Java call is made
    int sampleType;        // every sample's type; 0 when none come back
};

TEST_F(ZEVEPMClientTest, EveryCollectionTypeCallsItsJavaMethodWithTheRequestsNames) {
    // Only 3.5 passes the virtual host before the application name, as in
    // getApplicationSample("server1", "default_host", "ShopWeb").
    const std::string host = preFive() && ZEV_PMI_FAMILY == 35 ? "\"default_host\", " : "";
    const bool fiveX = !preFive();
    // An empty name reaches Java as null, and the servlet name and JSP path are joined as "JSP
    // Processor/cart.jsp". A request with two type bits makes no call and takes no samples, yet
    // still completes with 0.
    const std::vector<CollectionCase> cases = {
        {"server", [] { return new Request(Request::EPMAppServerData, "server1"); },
         "getAppServerSample(\"server1\")", 1},
        {"container", [] { return new Request(Request::EPMContainerData, "server1", "ShopEJBContainer"); },
         "getContainerSample(\"server1\", \"ShopEJBContainer\")", 2},
        {"every container", [] { return new Request(Request::EPMContainerData, "server1", ""); },
         "getContainerSample(\"server1\", null)", 2},
        {"transactions", [] { return new Request(Request::EPMTransactionData, "server1", "ShopEJBContainer"); },
         "getTransactionSample(\"server1\", \"ShopEJBContainer\")", 3},
        {"object pools", [] { return new Request(Request::EPMObjectPoolData, "server1"); },
         "getObjectPoolSample(\"server1\", null)", 4},
        {"EJB", [] { return new ZEVEPMDataCollector::EPMEJBCollectionRequest("server1", "ShopEJBContainer", "CartBean"); },
         "getEJBSample(\"server1\", \"ShopEJBContainer\", \"CartBean\")", 5},
        {"EJB method",
         [] { return new ZEVEPMDataCollector::EPMEJBMethodCollectionRequest("server1", "ShopEJBContainer", "CartBean", ""); },
         "getEJBMethodSample(\"server1\", \"ShopEJBContainer\", \"CartBean\", null)", 6},
        {"connection pool", [] { return new Request(Request::EPMDBConnectionPoolData, "server1", "jdbc/ShopDS"); },
         "getDBConnectPoolSample(\"server1\", \"jdbc/ShopDS\")", 7},
        {"web application",
         [] { return new ZEVEPMDataCollector::EPMApplicationCollectionRequest("server1", "default_host", "ShopWeb"); },
         "getApplicationSample(\"server1\", " + host + "\"ShopWeb\")", 8},
        {"servlet name and JSP path",
         [] {
             return new ZEVEPMDataCollector::EPMServletCollectionRequest("server1", "default_host", "ShopWeb",
                                                                         "JSP Processor", "/cart.jsp");
         },
         "getServletSample(\"server1\", " + host + "\"ShopWeb\", \"JSP Processor/cart.jsp\")", 9},
        {"servlet without names",
         [] { return new ZEVEPMDataCollector::EPMServletCollectionRequest("server1", "default_host", "ShopWeb", "", ""); },
         "getServletSample(\"server1\", " + host + "\"ShopWeb\", null)", 9},
        {"cache", [] { return new Request(Request::EPMCacheData, "server1"); }, fiveX ? "getCacheSample(\"server1\")" : "",
         fiveX ? 67 : 0},
        {"cache templates", [] { return new Request(Request::EPMCacheTemplateData, "server1"); },
         fiveX ? "getCacheTemplateSample(\"server1\", null)" : "", fiveX ? 68 : 0},
        {"J2C", [] { return new Request(Request::EPMJ2CPoolData, "server1", "ShopQCF"); },
         fiveX ? "getJ2CPoolSample(\"server1\", \"ShopQCF\")" : "", fiveX ? 69 : 0},
        {"ORB", [] { return new Request(Request::EPMORBData, "server1"); }, fiveX ? "getORBSample(\"server1\")" : "",
         fiveX ? 70 : 0},
        {"ORB interceptors", [] { return new Request(Request::EPMORBInterceptorData, "server1"); },
         fiveX ? "getORBInterceptorSample(\"server1\", null)" : "", fiveX ? 71 : 0},
        {"servlet sessions", [] { return new Request(Request::EPMServletSessionsData, "server1"); },
         fiveX ? "getServletSessionsSample(\"server1\", null)" : "", fiveX ? 72 : 0},
        {"thread pools", [] { return new Request(Request::EPMThreadPoolData, "server1"); },
         fiveX ? "getThreadPoolSample(\"server1\", null)" : "", fiveX ? 73 : 0},
        {"WLM server", [] { return new Request(Request::EPMWLMServerData, "server1"); },
         fiveX ? "getWLMServerSample(\"server1\")" : "", fiveX ? 75 : 0},
        {"WLM client", [] { return new Request(Request::EPMWLMClientData, "server1"); },
         fiveX ? "getWLMClientSample(\"server1\")" : "", fiveX ? 74 : 0},
        {"two bits at once", [] { return new Request(Request::EPMAppServerData | Request::EPMContainerData, "server1"); },
         "", 0},
    };
    // One collector serves every case; each case looks only at the journal lines its own request
    // added.
    start();
    for (const CollectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t before = calls().size();
        std::unique_ptr<Request> request(c.make());
        Taken taken = run(*collector, *request);
        EXPECT_EQ(0u, taken.code);
        std::vector<std::string> after = calls();
        std::vector<std::string> made(after.begin() + static_cast<long>(before), after.end());
        if (c.call.empty()) {
            EXPECT_TRUE(made.empty()) << made.front();
            EXPECT_TRUE(taken.types.empty());
            continue;
        }
        // Each collection request makes exactly one Java call.
        ASSERT_EQ(1u, made.size());
        EXPECT_EQ(c.call, made[0]);
        EXPECT_FALSE(taken.types.empty());
        for (int type : taken.types) EXPECT_EQ(c.sampleType, type);
    }
}

TEST_F(ZEVEPMClientTest, AllPMIDataKeepsTheSetsBeforeAThrowAndDropsWhatIsNoSampleSet) {
    start();
    // takeSamples answers, in order: a server set, null, container sets of types 0 and 999, a
    // non-string, a connection-pool set, a status-1 throw and a transaction set.
    writeScenario(
        "on takeSamples\n"
        "  element set getAppServerSample\n"
        "  element null\n"
        "  element set getContainerSample type 0\n"
        "  element set getContainerSample type 999\n"
        "  element nonstring\n"
        "  element set getDBConnectPoolSample\n"
        "  element throw 100 1 third\n"
        "  element set getTransactionSample\n"
        "end\n");
    Request request(Request::EPMAllPMIData, "server1");
    Taken taken = run(*collector, request);
    // The non-fatal throw gives code 61 and ends the list. Only the server set (1) and the pool
    // set (7, 7) survive; null, the non-string, the sets of types 0 and 999, and everything after
    // the throw are dropped.
    EXPECT_EQ(61u, taken.code);
    EXPECT_EQ((std::vector<int>{1, 7, 7}), taken.types);
    // The cell's own answer: every data method's sets of the server.
    writeScenario("");
    Request whole(Request::EPMAllPMIData, "server1");
    taken = run(*collector, whole);
    EXPECT_EQ(0u, taken.code);
    std::vector<int> distinct;
    // Runs of one type are collapsed, since a set can give several samples of the same type.
    for (int type : taken.types)
        if (distinct.empty() || distinct.back() != type) distinct.push_back(type);
    std::vector<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // 5.x and 6.x add the newer types in the client's call order, with the WLM server (75) before
    // the client (74).
    if (!preFive()) expected.insert(expected.end(), {67, 68, 69, 70, 71, 72, 73, 75, 74});
    EXPECT_EQ(expected, distinct);
}

TEST_F(ZEVEPMClientTest, AThrowingServerCostsOnlyItsOwnRequests) {
    start();
    // Only getContainerSample calls for server2 throw, and each throw has status 1, so it is not
    // fatal.
    writeScenario("on getContainerSample server2\n  throw 100 1 busy\nend\n");
    Request failing(Request::EPMContainerData, "server2");
    EXPECT_EQ(61u, run(*collector, failing).code);
    Request unknown(Request::EPMAppServerData, "nosuchserver");
    // A server the cell does not know also completes with 61.
    EXPECT_EQ(61u, run(*collector, unknown).code);
    Request other(Request::EPMContainerData, "server1");
    Taken taken = run(*collector, other);
    // server1 is still served after server2's failures.
    EXPECT_EQ(0u, taken.code);
    EXPECT_FALSE(taken.types.empty());
}

}  // namespace
