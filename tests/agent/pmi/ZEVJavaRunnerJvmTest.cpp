// The Java command runner on the real JVM of a 5.x collector, against the simulated command
// class: submission order, refusals before and after its life, Java exceptions, output texts,
// shut-down with queued commands, its JVM thread, and the scripting client's road through it.
//
// A process hosts one JVM, so ctest runs each case in a process of its own.
#include "PmiTestWorld.h"
#include "SimConfigServices.h"

#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVJavaAsynchProcessHandler.h"
#include "agent/websphere/ZEVWSCPCommandRunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Request = ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessRequest;
constexpr unsigned NotAvailable = 84;
constexpr unsigned JavaException = 61;

// The 5.x collector, optionally with a client jar that lacks the command class.
class Collector : public ZEVEPM50DataCollector {
public:
    explicit Collector(bool withoutRunnerClass) : withoutRunnerClass(withoutRunnerClass) {}
    ~Collector() override { shutdown(); }
    RWCString createClassPath() override {
        std::string path = ZEVEPM50DataCollector::createClassPath().data();
        const std::string jar = "classes/zevpmiclient.jar";
        std::size_t at = path.find(jar);
        if (withoutRunnerClass && at != std::string::npos) {
            std::size_t entry = path.rfind(':', at) + 1;
            path.replace(entry, at + jar.size() - entry, std::string(ZEV_SIM_DIR) + "/classes-norunner/zevpmiclient.jar");
        }
        return RWCString(path.c_str());
    }

private:
    bool withoutRunnerClass;
};

// A runner of the test's own, whose stop can be observed.
class Runner : public ZEVJavaAsynchProcessHandler {
public:
    using ZEVJavaAsynchProcessHandler::ZEVJavaAsynchProcessHandler;
    bool stopping() const { return shutdownFlag.load(); }
};

class ZEVJavaRunnerJvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = world.folder() + "/home";
        fs::create_directories(home + "/logs");
        fs::create_symlink(std::string(ZEV_SIM_DIR) + "/home/classes", home + "/classes");
        fs::create_directories(world.folder() + "/bin");
        setenv("TELVORHOME", home.c_str(), 1);
        setenv("BinPath", (world.folder() + "/bin").c_str(), 1);
        std::string was = std::string(ZEV_SIM_DIR) + "/was/was51";
        world.parms().setWASAppServerRoot(was.c_str());
        world.parms().setWASInstanceRoot((was + "/instances/inst1").c_str());
        journalPath = world.folder() + "/journal";
        scenarioPath = world.folder() + "/scenario";
        scenario("");
        std::string options = "-Xcheck:jni -Dzev.standin.journal=" + journalPath +
                              " -Dzev.standin.scenario=" + scenarioPath;
        world.parms().setJVMExtraOptions(options.c_str());
        SimConfigServices::install("5.1.1.3");
    }

    void TearDown() override { collector.reset(); }

    // Starts the collector and waits (a hang guard of 60 s) until its runner takes commands.
    void start(bool withoutRunnerClass = false) {
        collector.reset(new Collector(withoutRunnerClass));
        ASSERT_EQ(1, collector->startBackgroundThread());
        if (withoutRunnerClass) return;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (;;) {
            Request probe(1, "/bin/true", 1);
            if (collector->startProcessingAsynchRequest(probe) == 0) {
                probe.get();
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), until) << "the runner never started";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void scenario(const std::string& text) { std::ofstream(scenarioPath, std::ios::trunc) << text; }

    // The runner's journal lines without their sequence numbers.
    std::vector<std::string> runnerCalls() {
        std::vector<std::string> calls;
        std::ifstream in(journalPath);
        for (std::string line; std::getline(in, line);) {
            std::size_t tab = line.find("\trunner\t");
            if (tab != std::string::npos) calls.push_back(line.substr(tab + 8));
        }
        return calls;
    }

    // Submits and waits; the code the request completed with.
    unsigned run(Request& request) {
        unsigned rc = collector->startProcessingAsynchRequest(request);
        if (rc != 0) return rc;
        EXPECT_EQ(nullptr, request.get());
        return request.getReturnCode();
    }

    // How many live Java threads carry the name, asked through a thread attached for it.
    int javaThreadsNamed(const char* name) {
        int count = -1;
        std::thread([&] {
            ZEVReturnCode rc;
            JNIEnv* env = collector->attachThread(rc, "probe");
            if (!env) return;
            env->PushLocalFrame(64);
            // Thread.getAllStackTraces().keySet().toArray(), each element's getName().
            auto call = [&](jobject target, const char* cls, const char* method, const char* signature) {
                jobject result = env->CallObjectMethod(target, env->GetMethodID(env->FindClass(cls), method, signature));
                if (env->ExceptionCheck()) {
                    env->ExceptionDescribe();
                    env->ExceptionClear();
                    return jobject(nullptr);
                }
                return result;
            };
            jclass threadClass = env->FindClass("java/lang/Thread");
            jobject map = env->CallStaticObjectMethod(
                threadClass, env->GetStaticMethodID(threadClass, "getAllStackTraces", "()Ljava/util/Map;"));
            if (env->ExceptionCheck()) env->ExceptionClear();
            jobject keys = map ? call(map, "java/util/Map", "keySet", "()Ljava/util/Set;") : nullptr;
            auto array = static_cast<jobjectArray>(keys ? call(keys, "java/util/Set", "toArray", "()[Ljava/lang/Object;") : nullptr);
            count = 0;
            for (jsize i = 0; array && i < env->GetArrayLength(array); ++i) {
                jobject thread = env->GetObjectArrayElement(array, i);
                auto text = static_cast<jstring>(call(thread, "java/lang/Thread", "getName", "()Ljava/lang/String;"));
                if (!text) continue;
                const char* chars = env->GetStringUTFChars(text, nullptr);
                count += std::string(chars) == name;
                env->ReleaseStringUTFChars(text, chars);
                env->DeleteLocalRef(text);
                env->DeleteLocalRef(thread);
            }
            env->PopLocalFrame(nullptr);
            JavaVM* vm = nullptr;
            if (env->GetJavaVM(&vm) == 0) vm->DetachCurrentThread();
        }).join();
        return count;
    }

    PmiTestWorld world;
    std::string home, journalPath, scenarioPath;
    std::unique_ptr<Collector> collector;
};

TEST_F(ZEVJavaRunnerJvmTest, RefusesWithoutARunningRunnerAndQueuesNothing) {
    collector.reset(new Collector(false));
    Request early(1, "/bin/echo early", 1);
    EXPECT_EQ(NotAvailable, collector->startProcessingAsynchRequest(early));
    start();
    collector->shutdown();
    Request late(1, "/bin/echo late", 1);
    EXPECT_EQ(NotAvailable, collector->startProcessingAsynchRequest(late));
    for (const std::string& call : runnerCalls()) EXPECT_EQ(std::string::npos, call.find("early")) << call;
    for (const std::string& call : runnerCalls()) EXPECT_EQ(std::string::npos, call.find("late")) << call;
}

TEST_F(ZEVJavaRunnerJvmTest, TwoSubmittersCommandsRunInTheOrderTheyWereAccepted) {
    start();
    // The first command stalls, so the second waits in the queue behind it.
    scenario("on process sleep\n  delay 300\nend\n");
    Request first(1, "/bin/sleep 0", 1);
    Request second(1, "/bin/echo second", 1);
    unsigned firstRc = 99, secondRc = 99;
    std::thread([&] { firstRc = collector->startProcessingAsynchRequest(first); }).join();
    std::thread([&] { secondRc = collector->startProcessingAsynchRequest(second); }).join();
    ASSERT_EQ(0u, firstRc);
    ASSERT_EQ(0u, secondRc);
    std::thread waiter([&] { first.get(); });
    second.get();
    waiter.join();
    EXPECT_EQ(0u, first.getReturnCode());
    EXPECT_EQ(0u, second.getReturnCode());
    EXPECT_STREQ("second\n", second.getReturnString());
    std::vector<std::string> calls = runnerCalls();
    std::vector<std::string> tail(calls.end() - std::min<std::size_t>(calls.size(), 8), calls.end());
    EXPECT_EQ((std::vector<std::string>{"<init>(1, 1, \"/bin/sleep 0\")", "process()", "getReturnText()",
                                        "getErrorText()", "<init>(1, 1, \"/bin/echo second\")", "process()",
                                        "getReturnText()", "getErrorText()"}),
              tail);
}

// What one command completes with under a scenario: code, texts, process result, and
// whether the Java process method was called.
TEST_F(ZEVJavaRunnerJvmTest, CommandOutcomesFollowWhatTheJavaObjectDid) {
    struct Case {
        const char* name;
        const char* rules;
        const char* command;
        unsigned rc;
        const char* out;
        const char* err;
        int processRC;
        bool processCalled;
    };
    const Case cases[] = {
        {"output of a command that succeeds", "", "/bin/echo hello", 0, "hello\n", "", 0, true},
        {"a non-zero process result still completes OK", "", "/bin/ls /zev-no-such-file", 0, "", "*", 2, true},
        {"null texts give OK and empty texts",
         "on getReturnText echo\n  null\nend\non getErrorText echo\n  null\nend\n", "/bin/echo dropped", 0, "", "",
         0, true},
        {"a throwing constructor gives 61 and no process", "on <init> echo\n  foreign refused\nend\n",
         "/bin/echo never", JavaException, "", "", 0, false},
        {"a throwing getErrorText gives 61 and keeps the return text",
         "on getErrorText echo\n  foreign broken\nend\n", "/bin/echo kept", JavaException, "kept\n", "", 0, true},
        {"a throwing process gives 61", "on process echo\n  foreign broken\nend\n", "/bin/echo x", JavaException,
         "", "", 0, true},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scenario(c.rules);
        std::size_t before = runnerCalls().size();
        Request request(1, c.command, 1);
        request.setProcessRC(0);
        EXPECT_EQ(c.rc, run(request));
        EXPECT_STREQ(c.out, request.getReturnString());
        if (std::string(c.err) == "*")
            EXPECT_NE(std::string(), request.getErrorString());
        else
            EXPECT_STREQ(c.err, request.getErrorString());
        EXPECT_EQ(c.processRC, request.getProcessRC());
        std::vector<std::string> calls = runnerCalls();
        bool processCalled = false;
        for (std::size_t i = before; i < calls.size(); ++i) processCalled |= calls[i] == "process()";
        EXPECT_EQ(c.processCalled, processCalled);
    }
}

TEST_F(ZEVJavaRunnerJvmTest, TheCommandTextReachesTheClassUnchangedAndNoShellRunsIt) {
    start();
    const char* line = "/bin/echo a;b $(id) `id` |x";
    ZEVWSCP::Result result;
    EXPECT_EQ(0u, ZEVWSCPCommandRunner::runWith(collector.get(), 1, line, 1, result));
    EXPECT_STREQ("a;b $(id) `id` |x\n", result.standardOutput.data());
    EXPECT_EQ(0, result.exitCode);
    std::vector<std::string> calls = runnerCalls();
    EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "<init>(1, 1, \"/bin/echo a;b $(id) `id` |x\")"));

    // A failing command: its status and error output come back for the scripting client.
    EXPECT_EQ(0u, ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/ls /zev-no-such-file", 1, result));
    EXPECT_NE(0, result.exitCode);
    EXPECT_NE(std::string(), result.standardError.data());
    // A Java exception is the runner's code, not a result.
    scenario("on <init> echo\n  foreign refused\nend\n");
    EXPECT_EQ(JavaException, ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/echo x", 1, result));
    EXPECT_EQ(NotAvailable, ZEVWSCPCommandRunner::runWith(nullptr, 1, "/bin/echo x", 1, result));
}

// A submitter that must act once the scripting client is about to run (a stop holds its server
// then) is told on its own thread once the runner has made the command's object, and the command
// runs only after it has acted; a command whose object cannot be made, or that finds no runner,
// never tells it. One whose act raises runs nothing, and the runner serves the next command.
TEST_F(ZEVJavaRunnerJvmTest, TheScriptingClientsSubmitterIsToldOnlyOfACommandAboutToRun) {
    start();
    const std::thread::id submitter = std::this_thread::get_id();
    struct Told {
        int times = 0;
        std::vector<std::string> callsThen;
        bool onTheSubmittersThread = false;
    };
    const auto telling = [&](Told& told) {
        return [&told, &submitter, this] {
            ++told.times;
            told.callsThen = runnerCalls();
            told.onTheSubmittersThread = std::this_thread::get_id() == submitter;
        };
    };
    ZEVWSCP::Result result;
    {
        Told told;
        EXPECT_EQ(0u, ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/echo ran", 1, result, telling(told)));
        EXPECT_STREQ("ran\n", result.standardOutput.data());
        EXPECT_EQ(1, told.times);
        EXPECT_TRUE(told.onTheSubmittersThread);
        ASSERT_FALSE(told.callsThen.empty());
        EXPECT_EQ("<init>(1, 1, \"/bin/echo ran\")", told.callsThen.back());
        std::vector<std::string> calls = runnerCalls();
        ASSERT_GT(calls.size(), told.callsThen.size());
        EXPECT_EQ("process()", calls[told.callsThen.size()]);
    }
    {
        scenario("on <init> echo\n  foreign refused\nend\n");
        Told told;
        EXPECT_EQ(JavaException,
                  ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/echo never", 1, result, telling(told)));
        EXPECT_EQ(0, told.times);
        Told none;
        EXPECT_EQ(NotAvailable, ZEVWSCPCommandRunner::runWith(nullptr, 1, "/bin/echo x", 1, result, telling(none)));
        EXPECT_EQ(0, none.times);
        scenario("");
    }
    {
        const std::size_t before = runnerCalls().size();
        bool raised = false;
        try {
            ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/echo held", 1, result,
                                          [] { throw std::runtime_error("the hold failed"); });
        } catch (const std::runtime_error&) {
            raised = true;
        }
        EXPECT_TRUE(raised);
        std::vector<std::string> calls = runnerCalls();
        for (std::size_t i = before; i < calls.size(); ++i) EXPECT_NE("process()", calls[i]);
        EXPECT_EQ(0u, ZEVWSCPCommandRunner::runWith(collector.get(), 1, "/bin/echo next", 1, result));
        EXPECT_STREQ("next\n", result.standardOutput.data());
    }
}

TEST_F(ZEVJavaRunnerJvmTest, WithoutTheCommandClassTheRunnerDoesNotStartAndPMIGoesOn) {
    start(true);
    Runner runner(collector.get());
    EXPECT_EQ(0, runner.startBackgroundThread());
    Request request(1, "/bin/echo x", 1);
    EXPECT_EQ(NotAvailable, runner.startProcessing(request));
    EXPECT_EQ(NotAvailable, collector->startProcessingAsynchRequest(request));
    // The collector's thread went on past its runner's failed start: threads still attach.
    ZEVReturnCode rc;
    std::thread([&] {
        JNIEnv* env = collector->attachThread(rc, "probe");
        JavaVM* vm = nullptr;
        if (env && env->GetJavaVM(&vm) == 0) vm->DetachCurrentThread();
    }).join();
    EXPECT_EQ(0u, static_cast<unsigned>(rc));
    // Both failed runners' threads leave the JVM (the collector's may still be on its way).
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (javaThreadsNamed("_ZEVJavaAsynchProcessHandler") != 0)
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "a runner thread stayed in the JVM";
    for (const std::string& call : runnerCalls()) ADD_FAILURE() << call;
}

TEST_F(ZEVJavaRunnerJvmTest, RequestsQueuedAtShutdownGet84AndTheThreadLeavesTheJVM) {
    start();
    EXPECT_EQ(1, javaThreadsNamed("_ZEVJavaAsynchProcessHandler"));
    Runner runner(collector.get());
    ASSERT_EQ(1, runner.startBackgroundThread());
    EXPECT_EQ(2, javaThreadsNamed("_ZEVJavaAsynchProcessHandler"));

    // The first command blocks on a pipe until the test opens its other end.
    std::string fifo = world.folder() + "/gate";
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    Request blocking(1, ("/bin/cat " + fifo).c_str(), 1);
    ASSERT_EQ(0u, runner.startProcessing(blocking));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (runnerCalls().empty() || runnerCalls().back() != "process()") {
        ASSERT_LT(std::chrono::steady_clock::now(), until);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Request queued1(1, "/bin/echo one", 1);
    Request queued2(1, "/bin/echo two", 1);
    ASSERT_EQ(0u, runner.startProcessing(queued1));
    ASSERT_EQ(0u, runner.startProcessing(queued2));
    std::thread stopper([&] { runner.shutdown(); });
    while (!runner.stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Let the running command end.
    int gate = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_LE(0, gate);
    ASSERT_EQ(5, ::write(gate, "done\n", 5));
    ::close(gate);
    stopper.join();

    EXPECT_EQ(nullptr, blocking.get());
    EXPECT_EQ(0u, blocking.getReturnCode());
    EXPECT_STREQ("done\n", blocking.getReturnString());
    for (Request* request : {&queued1, &queued2}) {
        EXPECT_EQ(nullptr, request->get());
        EXPECT_EQ(NotAvailable, request->getReturnCode());
    }
    EXPECT_EQ(NotAvailable, runner.startProcessing(queued1));
    for (const std::string& call : runnerCalls()) EXPECT_EQ(std::string::npos, call.find("one")) << call;
    // The stopped runner's thread has left the JVM; the collector's own runner is still there.
    EXPECT_EQ(1, javaThreadsNamed("_ZEVJavaAsynchProcessHandler"));
}

}  // namespace
