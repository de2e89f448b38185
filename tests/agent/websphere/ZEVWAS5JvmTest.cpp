// Version 5 and later set up through the Java PMI client: a JVM hosted by the test process with
// the simulated client, whose journal shows every call and whose scenario file makes it answer
// or throw. A process hosts one JVM; each case runs in a process of its own.
#include "PmiTestWorld.h"
#include "WebSphereTestFiles.h"

#include "agent/websphere/ZEVWAS5ConfigServices.h"

#include <dlfcn.h>
#include <jni.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string read(const std::string& path) { return readWholeFile(path); }

class Services5 : public ZEVWAS5ConfigServices {
public:
    explicit Services5(const char* javaVersion)
        : ZEVWAS5ConfigServices("/opt/was", "/opt/i", "", "/opt/i/zev.xml", 0, "5.1.1.3") {
        storeJavaVersion(javaVersion);
    }
};

class ZEVWAS5JvmTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files sit in the world's folder. The scenario is emptied before the JVM starts, so
        // the client begins with nothing scripted.
        journal = world.folder() + "/journal.txt";
        scenario = world.folder() + "/scenario.txt";
        std::ofstream(scenario) << "";
        // The class path puts the simulated client's jar in reach, the two zev.standin properties
        // tell it where its journal and scenario are, and -Xcheck:jni makes the JVM check each JNI
        // call made by this test and by the services.
        std::vector<std::string> options = {
            "-Xrs", std::string("-Djava.class.path=") + ZEV_SIM_DIR + "/home/classes/zevpmiclient.jar",
            "-Dzev.standin.journal=" + journal, "-Dzev.standin.scenario=" + scenario, "-Xcheck:jni"};
        std::vector<JavaVMOption> table(options.size());
        for (std::size_t i = 0; i < options.size(); ++i) table[i] = {const_cast<char*>(options[i].c_str()), nullptr};
        JavaVMInitArgs args{};
        args.version = JNI_VERSION_1_2;
        args.nOptions = static_cast<jint>(table.size());
        args.options = table.data();
        // With JNI_FALSE, an unknown option makes creation fail instead of being skipped.
        args.ignoreUnrecognized = JNI_FALSE;
        // The JVM library is opened at run time, so JNI_CreateJavaVM is found by name rather than
        // linked.
        void* library = dlopen(ZEV_JVM_LIBRARY, RTLD_LAZY);
        ASSERT_NE(nullptr, library) << dlerror();
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<Create>(dlsym(library, "JNI_CreateJavaVM"));
        ASSERT_NE(nullptr, create);
        JavaVM* vm = nullptr;
        ASSERT_EQ(0, create(&vm, reinterpret_cast<void**>(&env), &args));
        // A global reference keeps the class usable after SetUp's local references are gone.
        clientClass = static_cast<jclass>(env->NewGlobalRef(env->FindClass("com/telvor/zev/was5/ZEVPMIClient")));
        ASSERT_NE(nullptr, clientClass);
        jmethodID factory = env->GetStaticMethodID(
            clientClass, "getPMIClient", "(Ljava/lang/String;ILjava/lang/String;)Lcom/telvor/zev/was5/ZEVPMIClient;");
        ASSERT_NE(nullptr, factory);
        jstring version = env->NewStringUTF("5.1.1.3");
        jstring node = env->NewStringUTF("simnode");
        jobject object = env->CallStaticObjectMethod(clientClass, factory, version, jint(0x09), node);
        ASSERT_FALSE(env->ExceptionCheck());
        // Only global references are kept; the local ones made here are released at once.
        clientObject = env->NewGlobalRef(object);
        env->DeleteLocalRef(object);
        env->DeleteLocalRef(node);
        env->DeleteLocalRef(version);
    }
    // The journal's calls made after the factory's, without their sequence numbers.
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        std::istringstream lines(read(journal));
        for (std::string line; std::getline(lines, line);) {
            // Drops the first two tab-separated fields. For a<tab>b<tab>call, the first tab is at
            // 1, the second at 3, and the call starts at 4. A line without tabs is kept whole,
            // since npos + 1 wraps to 0 both times.
            std::string call = line.substr(line.find('\t', line.find('\t') + 1) + 1);
            // rfind at position 0 is a prefix test, so only these two calls are kept.
            if (call.rfind("setupJVMConfig(", 0) == 0 || call.rfind("processConfigRequest(", 0) == 0)
                out.push_back(call);
        }
        return out;
    }

    PmiTestWorld world;
    std::string journal, scenario;
    JNIEnv* env = nullptr;
    jclass clientClass = nullptr;
    jobject clientObject = nullptr;
};

TEST_F(ZEVWAS5JvmTest, TheClientGetsTheSixValuesThenTheServersRequest) {
    // The stored text 1.4.2;build:x turns up in the expected jar name as zevscl.1.4.2_build_x.jar,
    // with its ';' and ':' each made '_'.
    Services5 services("1.4.2;build:x");
    services.setPMIClassAndObject(clientClass, clientObject);
    EXPECT_EQ(0u, services.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "zeviuser.xml"));
    EXPECT_FALSE(env->ExceptionCheck());
    std::vector<std::string> expected = {
        "setupJVMConfig(\"/opt/was\", \"/opt/i/\", \"/opt/i/zev.xml\", \"zeviuser.xml\", \"/opt/i/sol273/zv/lib/\", "
        "\"/opt/i/classes/zevscl.1.4.2_build_x.jar:/opt/i/classes/zevwa.jar\")",
        "processConfigRequest(\"server1\", true, false)"};
    EXPECT_EQ(expected, calls());
    // Only the newest journal call is checked: the request with its two flags swapped.
    EXPECT_EQ(0u, services.setupWASConfiguration(env, "simnode", "server1", 0, 256, 1, "zeviuser.xml"));
    EXPECT_EQ("processConfigRequest(\"server1\", false, true)", calls().back());
}

TEST_F(ZEVWAS5JvmTest, TheClientsAnswerIsTheResult) {
    Services5 services("17");
    services.setPMIClassAndObject(clientClass, clientObject);
    // Rewriting the scenario after SetUp takes effect. processConfigRequest on server1 answers 77,
    // and setupWASConfiguration returns that number unchanged.
    std::ofstream(scenario) << "on processConfigRequest server1\n  int 77\nend\n";
    EXPECT_EQ(77u, services.setupWASConfiguration(env, "simnode", "server1", 0, 0, 0, "zeviuser.xml"));
}

TEST_F(ZEVWAS5JvmTest, AJavaExceptionGives31WithNothingPending) {
    Services5 services("17");
    services.setPMIClassAndObject(clientClass, clientObject);
    struct Case {
        const char* scenario;
        std::size_t calls;
    } cases[] = {
        {"on processConfigRequest server1\n  throw 110 1 server1\nend\n", 2},
        {"on processConfigRequest server1\n  foreign boom\nend\n", 4},
        {"on setupJVMConfig *\n  throw 110 1 x\nend\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        std::ofstream(scenario, std::ios::trunc) << c.scenario;
        EXPECT_EQ(31u, services.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "zeviuser.xml"));
        // Each failure gives 31 with the Java exception already cleared.
        EXPECT_FALSE(env->ExceptionCheck());
        // The journal only grows, so the counts add up: 2 after the first throw, 4 after the
        // foreign failure, and 5 when setupJVMConfig throws and processConfigRequest is never
        // reached.
        EXPECT_EQ(c.calls, calls().size());
    }
    // An unknown server is the client's error too.
    std::ofstream(scenario, std::ios::trunc) << "";
    EXPECT_EQ(31u, services.setupWASConfiguration(env, "simnode", "nosuchserver", 0, 1, 0, "zeviuser.xml"));
    EXPECT_FALSE(env->ExceptionCheck());
}

TEST_F(ZEVWAS5JvmTest, NothingIsCalledWithoutAClientAVersionOrAMethod) {
    Services5 unset("17");
    // No class or object set gives 34 before any call.
    EXPECT_EQ(34u, unset.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "zeviuser.xml"));
    Services5 noVersion("");
    noVersion.setPMIClassAndObject(clientClass, clientObject);
    EXPECT_EQ(34u, noVersion.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "zeviuser.xml"));
    // Refused names give 109 even with the version empty, so the names are checked before the
    // version.
    EXPECT_EQ(109u, noVersion.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "../x.xml"));
    EXPECT_EQ(109u, noVersion.setupWASConfiguration(env, "simnode", "a{b", 0, 1, 0, "zeviuser.xml"));
    EXPECT_TRUE(calls().empty());

    // A client class without the methods.
    Services5 wrong("17");
    jclass stringClass = env->FindClass("java/lang/String");
    jstring text = env->NewStringUTF("not a client");
    // A java.lang.String object has neither client method: the result is 31, with no pending
    // exception and nothing journaled.
    wrong.setPMIClassAndObject(stringClass, text);
    EXPECT_EQ(31u, wrong.setupWASConfiguration(env, "simnode", "server1", 0, 1, 0, "zeviuser.xml"));
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_TRUE(calls().empty());
}

TEST_F(ZEVWAS5JvmTest, TheJavaVersionIsReadOnceThroughTheEnvironment) {
    ZEVWAS5ConfigServices services("/opt/was", "/opt/i", "", "", 0, "6.1.0.0");
    // With nothing stored and no environment, the text is empty.
    EXPECT_STREQ("", services.getJavaVersion(nullptr).data());
    jclass system = env->FindClass("java/lang/System");
    jmethodID get = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    jstring key = env->NewStringUTF("java.vm.version");
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, get, key));
    ASSERT_FALSE(env->ExceptionCheck());
    const char* chars = env->GetStringUTFChars(value, nullptr);
    std::string expected(chars);
    env->ReleaseStringUTFChars(value, chars);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, services.getJavaVersion(env).data());
    // Without an environment, the text read before is given again, so it is read once and kept.
    EXPECT_EQ(expected, services.getJavaVersion(nullptr).data());
}

}  // namespace
