// Drives the simulated WebSphere side the way the PMI data collector will: one JVM created
// through the JNI invocation interface from the installation tree's libjvm.so link, with the
// class path and option list of the in-process JVM, then the client factory, data and status
// methods, scenario-made errors, the command runner, and the start/stop scripts.
//
// One executable per version family (ZEV_SIM_FAMILY); a process hosts one JVM, which every test
// of the process shares.

#include <dlfcn.h>
#include <fcntl.h>
#include <jni.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/SimulatedTree.h"

namespace fs = std::filesystem;

// The fixture class is named by ZEV_SIM_SUITE, so each family's executable reports its tests under
// its own suite name.
#define SUITE ZEV_SIM_SUITE

namespace {

// What differs between the version families, as the agent names it.
struct Family {
    // Matched against ZEV_SIM_FAMILY by family(). Codes below 50 (35 and 40) take the pre-5 paths
    // chosen through preV5().
    int code;
    const char* tree;          // folder below <sim>/was
    const char* instance;      // instance directory below the tree, or ""
    // Copied from ZEV_SIM_JARS into <home>/classes by World's constructor, where classPath()
    // expects it.
    const char* jar;
    const char* jvmLibrary;    // below the WebSphere path
    const char* client;
    const char* exception;
    // Wrapped by sampleSig() into an object descriptor. It is the return type of every sample and
    // status method checked here.
    const char* sample;
    const char* factory;
    // The first two families take (int, int, String). The later ones take (String, int, String).
    // clientObject() picks its argument list with preV5() to match.
    const char* factorySignature;
    // Only its resolution is checked, with a (String)V descriptor.
    const char* nameSpaces;
    const char* version;       // what the version file of the tree says
    // How many leading entries of the data-method table are resolved, and the size takeSamples
    // must answer. 9 stops at getServletSample; 18 covers the whole table.
    int dataMethods;
};

// One entry per family. An executable built for a code not listed here aborts at the first
// family() call.
const Family kFamilies[] = {
    {35, "was35", "", "zevepmclient.jar", "/java/jre/lib/sparc/libjvm.so", "com/telvor/zev/ZEVEPMClient",
     "com/telvor/zev/ZEVEPMException", "com/telvor/zev/ZEVEPMSample", "getEPMClient",
     "(IILjava/lang/String;)Lcom/telvor/zev/ZEVEPMClient;", "getEpmNameSpaces", "3.5.6", 9},
    {40, "was40", "", "zevpmiclient.jar", "/java/jre/lib/sparc/client/libjvm.so", "com/telvor/zev/was4/ZEVPMIClient",
     "com/telvor/zev/was4/ZEVPMIException", "com/telvor/zev/was4/ZEVPMISample", "getPMIClient",
     "(IILjava/lang/String;)Lcom/telvor/zev/was4/ZEVPMIClient;", "getPmiNameSpaces", "4.0.7", 9},
    {51, "was51", "instances/inst1", "zevpmiclient.jar", "/java/jre/lib/sparc/client/libjvm.so",
     "com/telvor/zev/was5/ZEVPMIClient", "com/telvor/zev/was5/ZEVPMIException", "com/telvor/zev/was5/ZEVPMISample",
     "getPMIClient", "(Ljava/lang/String;ILjava/lang/String;)Lcom/telvor/zev/was5/ZEVPMIClient;", "getPmiNameSpaces",
     "5.1.1.3", 18},
    {60, "was60", "profiles/AppSrv01", "zevpmiclient.jar", "/java/jre/lib/sparc/client/libjvm.so",
     "com/telvor/zev/was5/ZEVWAS6PMIClient", "com/telvor/zev/was5/ZEVPMIException",
     "com/telvor/zev/was5/ZEVPMISample", "getWAS6PMIClient",
     "(Ljava/lang/String;ILjava/lang/String;)Lcom/telvor/zev/was5/ZEVWAS6PMIClient;", "getPmiNameSpaces", "6.0.2.5",
     18},
    {61, "was61", "profiles/AppSrv01", "zevpmiclient.jar", "/java/jre/lib/sparc/client/libjvm.so",
     "com/telvor/zev/was5/ZEVWAS6PMIClient", "com/telvor/zev/was5/ZEVPMIException",
     "com/telvor/zev/was5/ZEVPMISample", "getWAS6PMIClient",
     "(Ljava/lang/String;ILjava/lang/String;)Lcom/telvor/zev/was5/ZEVWAS6PMIClient;", "getPmiNameSpaces", "6.1.0.0",
     18},
};

// Every later step reads fields of the chosen entry, so a missing match aborts instead of
// returning anything.
const Family& family() {
    for (const Family& f : kFamilies) {
        if (f.code == ZEV_SIM_FAMILY) return f;
    }
    std::abort();
}

// True for 35 and 40. These families use the int-based factory, the copied CORBA properties
// option, and the scripting client instead of the start and stop scripts.
bool preV5() { return family().code < 50; }

// Example: for family 40 this gives "Lcom/telvor/zev/was4/ZEVPMISample;", the suffix of every
// sample-returning descriptor below.
std::string sampleSig() { return std::string("L") + family().sample + ";"; }

// Reads the whole file as bytes. A file that cannot be opened gives no characters and so an empty
// string. SetUp relies on this for a journal that the simulated side has not written yet, which
// gives a mark of 0.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates before writing, so writeFile(p, "") leaves an empty file. This is how the scenario is
// cleared around each test.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// getline drops each newline. A final newline adds no empty element, while "a\n\nb" gives three
// elements with an empty middle one.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) out.push_back(line);
    return out;
}

// keyword=value lines of one PMI row; the later line wins, as the agent's parser does.
std::map<std::string, std::string> keywords(const std::string& row) {
    std::map<std::string, std::string> out;
    for (const std::string& line : lines(row)) {
        auto eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// The world of one test process: a private copy of the family's installation tree, a product
// home with the client jar, and the JVM created the way the agent creates it.
class World {
public:
    // Function-local static: it is built on the first call, which is the first fixture's member
    // initializers. Every later test in the process gets the same tree, JVM and client.
    static World& get() {
        static World world;
        return world;
    }

    JNIEnv* env = nullptr;
    // dir is the mkdtemp root that holds everything else. instance stays empty for a family whose
    // table entry is "". scenario is emptied before and after each test. journal is only read
    // here.
    fs::path dir, was, instance, home, scenario, journal;
    // Global references, so they survive the PopLocalFrame at the end of each test.
    jclass client = nullptr, exception = nullptr;
    // Also a global reference. Once set, every later test reuses this client and its state.
    jobject object = nullptr;  // the client object, made by the first test that needs it
    // Kept as a member because the JavaVMOption table points into these strings while the JVM is
    // created.
    std::vector<std::string> options;

    // Families 60 and 61 run scripts from the profile's bin; 35 to 51 run them from the tree's own
    // bin, even where 51 has an instance directory.
    std::string bin() const {
        // Where the start and stop scripts of the family are run from.
        return (family().code >= 60 ? instance : was).string() + "/bin";
    }

    // Entries are joined in this order with ":" after a leading ".". Example for family 40:
    // "-Djava.class.path=.:<home>/classes/zevpmiclient.jar:<was>/lib/admin.jar:...:<was>/lib/ra.jar:<was>/properties".
    std::string classPath() const {
        const Family& f = family();
        std::string h = home.string() + "/";
        std::string w = was.string();
        std::vector<std::string> entries{"."};
        auto add = [&](const std::string& base, std::initializer_list<const char*> jars) {
            for (const char* j : jars) entries.push_back(base + j);
        };
        if (f.code == 35) {
            entries.push_back(h + "classes/zevepmclient.jar");
            add(w + "/lib/", {"ujc.jar", "ejs.jar", "repository.jar", "admin.jar", "sslight.jar"});
            entries.push_back(w + "/properties");
        } else if (f.code == 40) {
            entries.push_back(h + "classes/zevpmiclient.jar");
            add(w + "/lib/", {"admin.jar", "j2ee.jar", "perf.jar", "ras.jar", "repository.jar", "utils.jar",
                              "security.jar", "ra.jar"});
            entries.push_back(w + "/properties");
        } else {
            entries.push_back(h + "classes/zevpmiclient.jar");
            entries.push_back(h + "classes/zevwa.jar");
            // The extra "/" gives "<was>//lib/..." entries. Path resolution treats repeated
            // slashes as one, so they still name the same files.
            std::string l = w + "/" + "/lib/";
            std::string i = instance.string();
            if (f.code == 51) {
                add(l, {"pmiclient.jar", "admin.jar", "utils.jar", "wasjmx.jar", "j2ee.jar", "pmi.jar", "wasx.jar",
                        "xerces.jar", "wsexception.jar", "runtimefw.jar", "mof.jar", "ws-config-servers.jar",
                        "ws-config-common.jar", "ws-config-appdeploy.jar"});
                // Family 51's table entry always names an instance, so its properties folder is
                // used. The tree's own properties folder is the branch for an empty instance.
                entries.push_back(i.empty() ? w + "/" + "/properties/" : i + "//properties/");
                add(l, {"wftutils.jar", "jmxc.jar", "namingclient.jar", "ras.jar", "bootstrap.jar",
                        "ws-base-resources.jar", "lmproxy.jar", "wlmclient.jar", "wssec.jar"});
            } else if (f.code == 60) {
                add(l, {"client.jar", "runtimeimpl.jar", "utils.jar", "runtime.jar", "classloader.jar", "wssec.jar",
                        "pmiclient.jar", "admin.jar", "wasjmx.jar", "j2ee.jar", "pmi.jar", "wsexception.jar",
                        "runtimefw.jar"});
                entries.push_back(i + "/properties/");
                add(l, {"ras.jar", "bootstrap.jar", "wlmclient.jar", "management.jar", "emf.jar", "wccm_base.jar",
                        "ffdc.jar", "iwsorb.jar", "sas.jar", "soap.jar", "commonArchiveWAS.jar", "nls.jar",
                        "wasproduct.jar", "idl.jar"});
            } else {
                // Family 61 puts three bundle jars on the path in place of a lib list.
                entries.push_back(w + "/" + "/runtimes/" + "com.ibm.ws.admin.client_6.1.0.jar");
                entries.push_back(w + "/" + "/plugins/" + "com.ibm.ws.runtime_6.1.0.jar");
                entries.push_back(w + "/" + "/plugins/" + "com.ibm.ws.sib.wccm_2.0.0.jar");
            }
            // Added for every family from 51 on, after the family-specific entries.
            entries.push_back(h + "classes/log4j-1.2.7.jar");
        }
        std::string out = "-Djava.class.path=";
        for (size_t n = 0; n < entries.size(); ++n) out += (n ? ":" : "") + entries[n];
        return out;
    }

private:
    // Builds the private tree before the JVM starts, because the class path, options and library
    // all name paths inside it. mkdtemp fills in the XXXXXX of templ in place. Any failure aborts
    // the process, since no test could run without the world.
    World() {
        const Family& f = family();
        char templ[] = "/tmp/zev-simjni-XXXXXX";
        if (!mkdtemp(templ)) std::abort();
        dir = templ;
        was = dir / "was";
        zevtest::copySimulatedTree(ZEV_SIM_DIR, f.tree, was);
        instance = *f.instance ? was / f.instance : fs::path();
        home = dir / "home";
        fs::create_directories(home / "classes");
        fs::create_directories(home / "logs");
        // The home folder is fresh, so the copy cannot collide with an existing file.
        fs::copy_file(fs::path(ZEV_SIM_JARS) / f.jar, home / "classes" / f.jar);
        scenario = dir / "scenario.txt";
        journal = dir / "journal.txt";
        // The scenario file exists and is empty before the JVM reads its option.
        writeFile(scenario, "");

        // The options in the order the agent builds them; the scenario, the journal and the JNI
        // checks come in as the extra options of the agent's parameter file would.
        std::string configUrl;
        options.push_back("-Xrs");
        // The class path is the second option, right after -Xrs.
        options.push_back(classPath());
        // Only 3.5 and 4.0 get a copy of the tree's sas.client.props under home/logs. The
        // ConfigURL option points at that copy, not at the tree's file.
        if (preV5()) {
            fs::path props = home / "logs" / "zevclient.sas.props";
            writeFile(props, readFile(was / "properties" / "sas.client.props"));
            configUrl = "-Dcom.ibm.CORBA.ConfigURL=file://" + props.string();
        }
        options.push_back("-Dcom.telvor.zev.washome=" + was.string());
        if (!instance.empty()) options.push_back("-Dcom.telvor.zev.wasinstance=" + instance.string());
        options.push_back("-Dzev.standin.scenario=" + scenario.string());
        options.push_back("-Dzev.standin.journal=" + journal.string());
        // Makes the JVM check JNI usage, such as a call made while an exception is still pending.
        options.push_back("-Xcheck:jni");
        options.push_back("-Dtelvor.home=" + home.string() + "/");
        options.push_back("-Dtelvor.zevagent.config.file=" + (dir / "zev.xml").string());
        // Every family whose library sits in a "client" folder (all but 35) also gets -client and
        // -Xusealtsigs.
        if (std::strstr(f.jvmLibrary, "/client/")) {
            options.push_back("-client");
            options.push_back("-Xusealtsigs");
        }
        // Pushed last in every family, so for 5.1 and later the final option is an empty string.
        options.push_back(configUrl);

        // Each optionString points into options[n]; const_cast is needed because JavaVMOption
        // takes a non-const char*.
        std::vector<JavaVMOption> table(options.size());
        for (size_t n = 0; n < options.size(); ++n) {
            table[n].optionString = const_cast<char*>(options[n].c_str());
            table[n].extraInfo = nullptr;
        }
        JavaVMInitArgs args{};
        // The value of JNI_VERSION_1_2 from jni.h.
        args.version = 0x00010002;
        args.nOptions = static_cast<jint>(table.size());
        args.options = table.data();
        // Tells the JVM to skip non-standard options it does not know instead of failing creation.
        args.ignoreUnrecognized = JNI_TRUE;

        // Example: for family 60 this is "<dir>/was/java/jre/lib/sparc/client/libjvm.so" inside
        // the private copy.
        std::string library = was.string() + f.jvmLibrary;
        // The handle is not kept or closed; the JVM it creates lives for the whole process.
        void* handle = dlopen(library.c_str(), RTLD_LAZY);
        if (!handle) {
            fprintf(stderr, "dlopen %s: %s\n", library.c_str(), dlerror());
            std::abort();
        }
        using Create = jint (*)(JavaVM**, void**, void*);
        auto create = reinterpret_cast<Create>(dlsym(handle, "JNI_CreateJavaVM"));
        if (!create) std::abort();
        JavaVM* vm = nullptr;
        // env belongs to the creating thread, so every JNI call in these tests runs on the thread
        // that first built the World. A nonzero result aborts.
        if (create(&vm, reinterpret_cast<void**>(&env), &args) != 0) std::abort();
        // A class missing from the class path leaves a null here, and every test's SetUp then
        // fails, naming the class.
        client = static_cast<jclass>(env->NewGlobalRef(env->FindClass(f.client)));
        exception = static_cast<jclass>(env->NewGlobalRef(env->FindClass(f.exception)));
    }
};

// Removes the process's private tree when the tests are done.
class Cleanup : public ::testing::Environment {
public:
    // The error_code overload swallows failures to remove the tree, so cleanup cannot fail the
    // run.
    void TearDown() override {
        std::error_code ec;
        if (!World::get().dir.empty()) fs::remove_all(World::get().dir, ec);
    }
};
// Registered during static initialization; googletest owns the environment and calls TearDown
// after the last test.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new Cleanup);

class SUITE : public ::testing::Test {
protected:
    // Member initializers call World::get(), so constructing the first fixture creates the tree
    // and the JVM.
    JNIEnv* env = World::get().env;
    World& w = World::get();

    // The local frame of 1024 collects every local reference a test makes, and PopLocalFrame frees
    // them. Clearing the scenario keeps one test's rules from reaching the next. journalMark is
    // the byte length so far, so journalSince sees only this test's calls.
    void SetUp() override {
        ASSERT_NE(env, nullptr);
        ASSERT_NE(w.client, nullptr) << "client class " << family().client;
        ASSERT_NE(w.exception, nullptr) << "exception class " << family().exception;
        ASSERT_EQ(env->PushLocalFrame(1024), 0);
        writeFile(w.scenario, "");
        journalMark = readFile(w.journal).size();
    }
    // The scenario is emptied again, and a test must not end with an exception pending.
    void TearDown() override {
        writeFile(w.scenario, "");
        ASSERT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    }

    size_t journalMark = 0;

    // Journal lines written since the test began, without their sequence numbers.
    std::vector<std::string> journalSince() {
        std::vector<std::string> out;
        for (const std::string& line : lines(readFile(w.journal).substr(journalMark))) {
            out.push_back(line.substr(line.find('\t') + 1));
        }
        return out;
    }

    // A local reference, freed with the test's frame.
    jstring js(const std::string& s) { return env->NewStringUTF(s.c_str()); }

    // Every helper checks for a pending exception after each call, as the agent must (and as
    // -Xcheck:jni verifies); a test that expects an exception takes it itself.
    bool pending() { return env->ExceptionCheck() == JNI_TRUE; }

    // Returns a marker when an exception is pending, instead of calling string functions that JNI
    // forbids in that state. A null reference gives "<null>". The UTF chars are copied into a
    // std::string before they are released.
    std::string str(jobject s) {
        if (pending()) return "<exception pending>";
        if (!s) return "<null>";
        const char* chars = env->GetStringUTFChars(static_cast<jstring>(s), nullptr);
        std::string out(chars);
        env->ReleaseStringUTFChars(static_cast<jstring>(s), chars);
        return out;
    }

    // Clearing makes the next JNI call legal. The throwable stays usable as a local reference for
    // errorOf(), and null means nothing was thrown.
    jthrowable takeException() {
        jthrowable t = env->ExceptionOccurred();
        if (t) env->ExceptionClear();
        return t;
    }

    // A failed lookup records the name and descriptor as a test failure. It then clears the
    // NoSuchMethodError, so later calls are not made with an exception pending.
    jmethodID method(const char* name, const char* sig) {
        jmethodID id = env->GetMethodID(w.client, name, sig);
        EXPECT_NE(id, nullptr) << name << sig;
        if (!id) env->ExceptionClear();
        return id;
    }

    // The client is made once per process and cached in w.object. Pre-5 factories get an int (900
    // for 35, 2809 for 40), 0x09 and "simnode"; later ones get the family's version string instead
    // of the first int. The newline delimiter set afterwards is what lets keywords() and lines()
    // split each row.
    jobject clientObject() {
        if (w.object) return w.object;
        const Family& f = family();
        jmethodID factory = env->GetStaticMethodID(w.client, f.factory, f.factorySignature);
        EXPECT_NE(factory, nullptr);
        if (!factory) return nullptr;
        jobject obj;
        if (preV5()) {
            obj = env->CallStaticObjectMethod(w.client, factory, jint(f.code == 35 ? 900 : 2809), jint(0x09),
                                              js("simnode"));
        } else {
            obj = env->CallStaticObjectMethod(w.client, factory, js(f.version), jint(0x09), js("simnode"));
        }
        EXPECT_EQ(takeException(), nullptr);
        EXPECT_NE(obj, nullptr);
        // The factory's answer is a local reference in this test's frame, so a global reference is
        // needed to keep it for later tests.
        w.object = env->NewGlobalRef(obj);
        env->CallVoidMethod(w.object, method("setDelimiter", "(C)V"), jchar('\n'));
        EXPECT_EQ(takeException(), nullptr);
        return w.object;
    }

    // Calls a client method answering a sample set; a null answer gives type -1 and no rows.
    struct Set {
        int type = -1;
        std::vector<std::string> rows;
    };
    // Looks the methods up on the set's runtime class, then reads the type, the size and each row
    // by index. It stops at the first exception and leaves it pending for the caller. Each row is
    // one string whose keyword lines are joined by the client's delimiter.
    Set rowsOf(jobject set) {
        Set out;
        if (pending() || !set) return out;
        jclass cls = env->GetObjectClass(set);
        jmethodID size = env->GetMethodID(cls, "getSampleSize", "()I");
        jmethodID row = env->GetMethodID(cls, "getARow", "(I)Ljava/lang/String;");
        jmethodID type = env->GetMethodID(cls, "getSampleType", "()I");
        out.type = env->CallIntMethod(set, type);
        if (pending()) return out;
        jint n = env->CallIntMethod(set, size);
        for (jint i = 0; i < n && !pending(); ++i) out.rows.push_back(str(env->CallObjectMethod(set, row, i)));
        EXPECT_FALSE(pending());
        return out;
    }
    template <typename... A>
    jobject callSet(const char* name, const std::string& sig, A... args) {
        jobject result = env->CallObjectMethod(clientObject(), method(name, sig.c_str()), args...);
        pending();  // the caller takes an expected exception
        return result;
    }

    // Maps each row's instanceName to all of its keywords. Two rows with the same name keep the
    // later one. A row without instanceName is filed under "", because k["instanceName"] inserts
    // an empty value.
    std::map<std::string, std::map<std::string, std::string>> instances() {
        jobject set = callSet("getWASInstances", "()" + sampleSig());
        EXPECT_EQ(takeException(), nullptr);
        std::map<std::string, std::map<std::string, std::string>> out;
        for (const std::string& row : rowsOf(set).rows) {
            auto k = keywords(row);
            out[k["instanceName"]] = k;
        }
        return out;
    }

    // Client error fields of a thrown exception.
    struct Error {
        bool clientException = false;
        int id = 0, status = -1;
        std::vector<std::string> vars;
        std::string text;
    };
    // IsAssignableFrom(cls, w.exception) holds when the thrown class is the client exception class
    // or a subclass of it. toString is read for every throwable; the error id, status and
    // variables only for client exceptions.
    Error errorOf(jthrowable t) {
        Error e;
        jclass cls = env->GetObjectClass(t);
        e.clientException = env->IsAssignableFrom(cls, w.exception);
        jmethodID toString = env->GetMethodID(cls, "toString", "()Ljava/lang/String;");
        e.text = str(env->CallObjectMethod(t, toString));
        if (!e.clientException) return e;
        e.id = env->CallIntMethod(t, env->GetMethodID(w.exception, "getErrMessageId", "()I"));
        EXPECT_FALSE(pending());
        e.status = env->CallIntMethod(t, env->GetMethodID(cls, "getErrStatus", "()I"));
        EXPECT_FALSE(pending());
        auto vars = static_cast<jobjectArray>(
            env->CallObjectMethod(t, env->GetMethodID(w.exception, "getErrVars", "()[Ljava/lang/String;")));
        EXPECT_FALSE(pending());
        // A null variables array gives an empty vars vector.
        for (jsize i = 0; vars && i < env->GetArrayLength(vars); ++i) {
            e.vars.push_back(str(env->GetObjectArrayElement(vars, i)));
        }
        return e;
    }

    // Runs a script the way the agent does: fork and execv with an argument vector, no shell.
    int runScript(const std::string& path, const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs one command line through the simulated command runner, type 1 and mode 1.
    struct RunResult {
        int rc = 0;
        std::string out, err;
    };
    // A fresh runner object is made for each command line. process() returns the exit code, and
    // the output and error texts are read afterwards. Each step takes any exception, so a failure
    // in one step does not stop the next.
    RunResult runCommand(const std::string& line) {
        jclass cls = env->FindClass("com/telvor/zev/ZEVHandleAsyncProcess");
        EXPECT_NE(cls, nullptr);
        jmethodID init = env->GetMethodID(cls, "<init>", "(IILjava/lang/String;)V");
        jmethodID process = env->GetMethodID(cls, "process", "()I");
        jmethodID out = env->GetMethodID(cls, "getReturnText", "()Ljava/lang/String;");
        jmethodID err = env->GetMethodID(cls, "getErrorText", "()Ljava/lang/String;");
        jobject runner = env->NewObject(cls, init, jint(1), jint(1), js(line));
        EXPECT_EQ(takeException(), nullptr);
        RunResult r;
        r.rc = env->CallIntMethod(runner, process);
        EXPECT_EQ(takeException(), nullptr);
        r.out = str(env->CallObjectMethod(runner, out));
        EXPECT_EQ(takeException(), nullptr);
        r.err = str(env->CallObjectMethod(runner, err));
        EXPECT_EQ(takeException(), nullptr);
        return r;
    }

    // A scripting-client run as the agent makes it: a properties file and a command file.
    RunResult wscp(const std::string& commands) {
        fs::path props = w.dir / "wscp.props", cmd = w.dir / "wscp.cmd";
        writeFile(props, readFile(w.was / "properties" / "sas.client.props") +
                             "com.ibm.CORBA.loginPassword=sim-fixture-secret\nwscp.hostPort=900\n"
                             "com.ibm.ssl.keyStorePassword:sim-colon-secret\n"
                             "  com.ibm.ssl.trustStorePassword   sim-blank-secret\n");
        writeFile(cmd, commands);
        return runCommand(w.was.string() + "/bin/wscp.sh -p " + props.string() + " -f " + cmd.string());
    }

    // Before 5.x, a server is driven through the scripting client, for example "ApplicationServer
    // stop {/Node:simnode/ApplicationServer:server1/}". Later families run the start or stop
    // script with the server name as its only argument.
    void startStop(const char* verb, const std::string& server) {
        if (preV5()) {
            RunResult r = wscp(std::string("ApplicationServer ") + verb + " {/Node:simnode/ApplicationServer:" +
                               server + "/}\n");
            EXPECT_EQ(r.rc, 0) << r.err;
            return;
        }
        if (family().code == 51) {
            // The instance case of 5.x: WebSphere's environment script first, then the script.
            EXPECT_EQ(runScript(w.instance.string() + "/bin/setupCmdLine.sh", {}), 0);
        }
        // Any verb other than "start" runs the stop script.
        std::string script = std::string(verb) == "start" ? "/startServer.sh" : "/stopServer.sh";
        EXPECT_EQ(runScript(w.bin() + script, {server}), 0);
    }
};

#ifdef ZEV_SIM_NOLOG

// The 3.5 client jar without the optional log-file method: the lookup fails with a pending
// NoSuchMethodError that the caller clears, and the client works without it.
TEST_F(SUITE, OptionalLogFileMethodIsAbsent) {
    // Without the method, the lookup returns null and leaves NoSuchMethodError pending. It must be
    // taken before clientObject() makes any further JNI call.
    EXPECT_EQ(env->GetStaticMethodID(w.client, "setTAV6LogFile", "(Ljava/lang/String;)Z"), nullptr);
    jthrowable t = takeException();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(errorOf(t).text.find("NoSuchMethodError"), std::string::npos);
    ASSERT_NE(clientObject(), nullptr);
    // The simulated cell reports two servers.
    EXPECT_EQ(instances().size(), 2u);
}

#else

// Each instance method goes through method(), so a missing one fails with its name and descriptor
// and its error is cleared.
TEST_F(SUITE, ResolvesEveryMethodTheAgentCalls) {
    const Family& f = family();
    std::string s = sampleSig();
    const std::string str1 = "(Ljava/lang/String;)";
    EXPECT_NE(env->GetMethodID(w.exception, "getErrMessageId", "()I"), nullptr);
    EXPECT_NE(env->GetMethodID(w.exception, "getErrVars", "()[Ljava/lang/String;"), nullptr);
    EXPECT_NE(env->GetMethodID(w.exception, "getErrStatus", "()I"), nullptr);
    EXPECT_NE(env->GetStaticMethodID(w.client, f.factory, f.factorySignature), nullptr);
    EXPECT_NE(env->GetStaticMethodID(w.client, "setTAV6LogFile", "(Ljava/lang/String;)Z"), nullptr);
    const std::vector<std::pair<const char*, std::string>> instance{
        {"getWASInstances", "()" + s},
        {"takeSamples", "(Ljava/lang/String;)Ljava/util/ArrayList;"},
        {"getRemoteReferences", "()V"},
        {"setDelimiter", "(C)V"},
        {"getLocalHostName", "()Ljava/lang/String;"},
        {"cleanup", "()V"},
        {"pingWASInstances", str1 + s},
        {f.nameSpaces, str1 + "V"},
        {"setInstruLevel", "(Ljava/lang/String;[Ljava/lang/String;I)V"},
        {"getAdminServer", "()" + s},
        {"getInstrumentationLevels", str1 + "Ljava/lang/String;"},
    };
    for (const auto& [name, sig] : instance) EXPECT_NE(method(name, sig.c_str()), nullptr);
    // The number of String parameters of each data method, in the order takeSamples answers them.
    // Example: getEJBSample with 3 gives
    // "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)" plus the sample descriptor. In
    // 3.5, getApplicationSample and getServletSample take one String more.
    const std::vector<std::pair<const char*, int>> data{
        {"getAppServerSample", 1}, {"getContainerSample", 2}, {"getTransactionSample", 2},
        {"getObjectPoolSample", 2}, {"getEJBSample", 3}, {"getEJBMethodSample", 4},
        {"getDBConnectPoolSample", 2}, {"getApplicationSample", f.code == 35 ? 3 : 2},
        {"getServletSample", f.code == 35 ? 4 : 3}, {"getCacheSample", 1}, {"getCacheTemplateSample", 2},
        {"getJ2CPoolSample", 2}, {"getORBSample", 1}, {"getORBInterceptorSample", 2},
        {"getServletSessionsSample", 2}, {"getThreadPoolSample", 2}, {"getWLMServerSample", 1},
        {"getWLMClientSample", 1}};
    // Only the first dataMethods entries are checked: 9 for the pre-5 families, all 18 otherwise.
    for (int i = 0; i < f.dataMethods; ++i) {
        std::string sig = "(";
        for (int n = 0; n < data[i].second; ++n) sig += "Ljava/lang/String;";
        EXPECT_NE(method(data[i].first, (sig + ")" + s).c_str()), nullptr);
    }
    // restartApps, setupJVMConfig and processConfigRequest are checked only from 5.1 on.
    if (!preV5()) {
        EXPECT_NE(method("restartApps", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/util/List;"),
                  nullptr);
        EXPECT_NE(method("setupJVMConfig", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
                                           "Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)I"),
                  nullptr);
        EXPECT_NE(method("processConfigRequest", "(Ljava/lang/String;ZZ)I"), nullptr);
    }
    // A descriptor that differs in its return type only is not found: JNI matches exactly.
    EXPECT_EQ(env->GetMethodID(w.client, "takeSamples", "(Ljava/lang/String;)Ljava/util/List;"), nullptr);
    // The failed lookup leaves NoSuchMethodError pending; taking it here keeps TearDown's check
    // from failing.
    EXPECT_NE(takeException(), nullptr);
}

TEST_F(SUITE, FactoryStatusDataAndLevels) {
    // The Java trace log the agent names is opened by the client.
    fs::path log = w.home / "logs" / "ZEVTAV6_Java.log";
    // The log method returns true when it opened the file. A path under a missing folder gives
    // false with no exception.
    jmethodID setLog = env->GetStaticMethodID(w.client, "setTAV6LogFile", "(Ljava/lang/String;)Z");
    ASSERT_NE(setLog, nullptr);
    EXPECT_TRUE(env->CallStaticBooleanMethod(w.client, setLog, js(log.string())));
    EXPECT_EQ(takeException(), nullptr);
    EXPECT_TRUE(fs::exists(log));
    EXPECT_FALSE(env->CallStaticBooleanMethod(w.client, setLog, js((w.dir / "no/such/dir/x.log").string())));
    EXPECT_EQ(takeException(), nullptr);

    jobject c = clientObject();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(str(env->CallObjectMethod(c, method("getLocalHostName", "()Ljava/lang/String;"))), "simnode");

    auto servers = instances();
    ASSERT_EQ(servers.size(), 2u);
    // Both servers must report status "3", type "1", a nonzero process id, a start time above
    // 10^12 milliseconds, and a stdout file that exists.
    for (const char* name : {"server1", "server2"}) {
        auto& row = servers[name];
        EXPECT_EQ(row["currentStatus"], "3") << name;
        EXPECT_EQ(row["type"], "1");
        EXPECT_NE(row["processId"], "0");
        EXPECT_GT(std::stoll(row["startTime"]), 1000000000000LL);  // Java milliseconds
        EXPECT_TRUE(fs::exists(row["stdoutFileName"])) << row["stdoutFileName"];
    }
    // Only family 35 reports no clusterName for server2.
    EXPECT_EQ(servers["server2"].count("clusterName"), family().code == 35 ? 0u : 1u);

    Set ping = rowsOf(callSet("pingWASInstances", "(Ljava/lang/String;)" + sampleSig(), js("server2")));
    ASSERT_EQ(ping.rows.size(), 1u);
    EXPECT_EQ(keywords(ping.rows[0])["instanceName"], "server2");
    Set admin = rowsOf(callSet("getAdminServer", "()" + sampleSig()));
    ASSERT_EQ(admin.rows.size(), 1u);
    EXPECT_EQ(keywords(admin.rows[0])["currentStatus"], "3");

    Set app = rowsOf(callSet("getAppServerSample", "(Ljava/lang/String;)" + sampleSig(), js("server1")));
    EXPECT_EQ(app.type, 1);
    ASSERT_EQ(app.rows.size(), 1u);
    EXPECT_EQ(keywords(app.rows[0]).count(preV5() ? "memFree" : "freeMemory"), 1u);

    // Names narrow the answer; a null name means all.
    const std::string s3 = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)" + sampleSig();
    Set bean = rowsOf(callSet("getEJBSample", s3, js("server1"), js("ShopEJBContainer"), js("CartBean")));
    EXPECT_EQ(bean.type, 5);
    ASSERT_EQ(bean.rows.size(), 1u);
    EXPECT_EQ(keywords(bean.rows[0])["bean_name"], "CartBean");
    // Null container and bean names widen the answer to all three bean rows of server1.
    EXPECT_EQ(rowsOf(callSet("getEJBSample", s3, js("server1"), nullptr, nullptr)).rows.size(), 3u);

    // Unknown server: the client's invalid-resource error.
    callSet("getContainerSample", "(Ljava/lang/String;Ljava/lang/String;)" + sampleSig(), js("nosuch"), nullptr);
    jthrowable t = takeException();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(errorOf(t).id, 110);

    // takeSamples is a list of sample sets of mixed types.
    jobject list = callSet("takeSamples", "(Ljava/lang/String;)Ljava/util/ArrayList;", js("server1"));
    ASSERT_NE(list, nullptr);
    jclass listClass = env->GetObjectClass(list);
    jint n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
    ASSERT_EQ(takeException(), nullptr);
    // One sample set per data method, in table order: the first has type 1, the last 9 before 5.x
    // and 74 after.
    EXPECT_EQ(n, family().dataMethods);
    jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
    std::vector<int> types;
    for (jint i = 0; i < n; ++i) types.push_back(rowsOf(env->CallObjectMethod(list, get, i)).type);
    EXPECT_EQ(types.front(), 1);
    EXPECT_EQ(types.back(), preV5() ? 9 : 74);

    // Levels: set one module, see it in the levels text and in the data rows.
    jclass stringClass = env->FindClass("java/lang/String");
    // A two-element path is filled with "" and then overwritten with the namespace root and the
    // module name.
    jobjectArray path = env->NewObjectArray(2, stringClass, js(""));
    env->SetObjectArrayElement(path, 0, js(family().code == 35 ? "epm" : "pmi"));
    env->SetObjectArrayElement(path, 1, js(family().code == 35 ? "servletEngine" : "webAppModule"));
    env->CallVoidMethod(c, method("setInstruLevel", "(Ljava/lang/String;[Ljava/lang/String;I)V"), js("server1"), path,
                        jint(7));
    EXPECT_EQ(takeException(), nullptr);
    std::string levels =
        str(env->CallObjectMethod(c, method("getInstrumentationLevels", "(Ljava/lang/String;)Ljava/lang/String;"),
                                  js("server1")));
    // rfind(prefix, 0) == 0 tests that the text starts with the prefix.
    EXPECT_EQ(levels.rfind("appserver=server1;", 0), 0u) << levels;
    // The levels text is expected to show ";webAppModule=7" in every family, although for 3.5 the
    // path set servletEngine.
    EXPECT_NE(levels.find(";webAppModule=7"), std::string::npos) << levels;
    // An unknown module name must throw id 110, like an unknown server.
    env->SetObjectArrayElement(path, 1, js("noSuchModule"));
    env->CallVoidMethod(c, method("setInstruLevel", "(Ljava/lang/String;[Ljava/lang/String;I)V"), js("server1"), path,
                        jint(3));
    t = takeException();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(errorOf(t).id, 110);

    // Counters grow with the time the server has been up.
    const std::string appSig = (family().code == 35 ? "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)"
                                                    : "(Ljava/lang/String;Ljava/lang/String;)") + sampleSig();
    auto webApp = [&] {
        jobject set = family().code == 35
                          ? callSet("getApplicationSample", appSig, js("server1"), js("default_host"), js("ShopWeb"))
                          : callSet("getApplicationSample", appSig, js("server1"), js("ShopWeb"));
        Set r = rowsOf(set);
        EXPECT_EQ(r.rows.size(), 1u);
        return r.rows.empty() ? std::map<std::string, std::string>() : keywords(r.rows[0]);
    };
    auto first = webApp();
    EXPECT_EQ(first["web_il"], "7");
    // The counters grow with uptime, so the second read must come later than the first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the growth itself is under test
    auto second = webApp();
    EXPECT_GT(std::stoll(second["totalRequests"]), std::stoll(first["totalRequests"]));

    // The journal holds every call in order, with its arguments.
    auto journal = journalSince();
    std::vector<std::string> methods;
    // Strips one more tab-separated field from each journal text, so the entries start with the
    // called method. Text without a tab is kept whole.
    for (const std::string& line : journal) methods.push_back(line.substr(line.find('\t') + 1));
    // Gives the index of the first entry that starts with the prefix, or -1 when there is none. -1
    // orders before any found entry, so presence is checked on its own with EXPECT_GE.
    auto at = [&](const std::string& prefix) {
        for (size_t i = 0; i < methods.size(); ++i) {
            if (methods[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
        }
        return -1L;
    };
    EXPECT_GE(at("setTAV6LogFile(\""), 0);
    EXPECT_LT(at("setTAV6LogFile("), at(std::string(family().factory) + "("));
    EXPECT_LT(at(std::string(family().factory) + "("), at("setDelimiter('\\n')"));
    EXPECT_LT(at("setDelimiter("), at("getLocalHostName()"));
    EXPECT_LT(at("getLocalHostName()"), at("getWASInstances()"));
    EXPECT_LT(at("getWASInstances()"), at("pingWASInstances(\"server2\")"));
    EXPECT_LT(at("getEJBSample(\"server1\", \"ShopEJBContainer\", \"CartBean\")"),
              at("getEJBSample(\"server1\", null, null)"));
    EXPECT_GE(at(std::string("setInstruLevel(\"server1\", [\"") + (family().code == 35 ? "epm" : "pmi")), 0);
}

TEST_F(SUITE, ScenarioMakesMethodsThrowStallAndAnswer) {
    // Each rule runs from "on <method> [first argument]" to "end". throw takes an id, a status and
    // variables, where a quoted variable keeps its blanks. null answers null, foreign throws a
    // non-client exception with the text, delay waits the given milliseconds, and times 1 with
    // type and row scripts one answer.
    writeFile(w.scenario,
              "# errors, nulls, delays and rows of a scenario\n"
              "on getAppServerSample server1\n"
              "  throw 115 1 server1 \"PMI is off\"\n"
              "end\n"
              "on getContainerSample\n"
              "  throw 101 0 cellmanager\n"
              "end\n"
              "on getTransactionSample\n"
              "  null\n"
              "end\n"
              "on getObjectPoolSample\n"
              "  foreign boom in the client\n"
              "end\n"
              "on getDBConnectPoolSample\n"
              "  delay 300\n"
              "end\n"
              "on getEJBSample server1\n"
              "  times 1\n"
              "  type 5\n"
              "  row\n"
              "    cont_name=X\n"
              "    bean_name=Y\n"
              "  end\n"
              "end\n");
    const std::string s1 = "(Ljava/lang/String;)" + sampleSig();
    const std::string s2 = "(Ljava/lang/String;Ljava/lang/String;)" + sampleSig();
    const std::string s3 = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)" + sampleSig();

    callSet("getAppServerSample", s1, js("server1"));
    jthrowable t = takeException();
    ASSERT_NE(t, nullptr);
    Error e = errorOf(t);
    EXPECT_TRUE(e.clientException);
    EXPECT_EQ(e.id, 115);
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.vars, (std::vector<std::string>{"server1", "PMI is off"}));
    // The rule names server1 only.
    EXPECT_EQ(rowsOf(callSet("getAppServerSample", s1, js("server2"))).rows.size(), 1u);
    EXPECT_EQ(takeException(), nullptr);

    callSet("getContainerSample", s2, js("server2"), nullptr);
    t = takeException();
    ASSERT_NE(t, nullptr);
    e = errorOf(t);
    EXPECT_EQ(e.id, 101);
    EXPECT_EQ(e.status, 0);  // fatal

    // The null rule gives a null answer and no exception.
    EXPECT_EQ(callSet("getTransactionSample", s2, js("server1"), nullptr), nullptr);
    EXPECT_EQ(takeException(), nullptr);

    callSet("getObjectPoolSample", s2, js("server1"), nullptr);
    t = takeException();
    ASSERT_NE(t, nullptr);
    e = errorOf(t);
    EXPECT_FALSE(e.clientException);
    EXPECT_NE(e.text.find("boom in the client"), std::string::npos) << e.text;

    auto begin = std::chrono::steady_clock::now();
    Set pools = rowsOf(callSet("getDBConnectPoolSample", s2, js("server1"), nullptr));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
    // The delay rule only holds the call back; the answer is still the normal two pool rows.
    EXPECT_EQ(pools.rows.size(), 2u);

    Set scripted = rowsOf(callSet("getEJBSample", s3, js("server1"), nullptr, nullptr));
    ASSERT_EQ(scripted.rows.size(), 1u);
    // The row's indented keyword lines come back without their indentation, joined by the
    // delimiter.
    EXPECT_EQ(scripted.rows[0], "cont_name=X\nbean_name=Y");
    // After its one use, the times 1 rule gives way to the normal three rows.
    EXPECT_EQ(rowsOf(callSet("getEJBSample", s3, js("server1"), nullptr, nullptr)).rows.size(), 3u);  // used up

    auto journal = journalSince();
    ASSERT_GE(journal.size(), 2u);
    // The final getEJBSample call is expected on the next-to-last journal line.
    EXPECT_NE(journal[journal.size() - 2].find("getEJBSample(\"server1\", null, null)"), std::string::npos);
}

TEST_F(SUITE, CommandRunnerRunsCommandLinesAndCanFail) {
    // The runner splits the line into words. The scripts log records each argument single-quoted,
    // with the apostrophe written as '\'' so that it's appears as 'it'\''s'.
    RunResult r = runCommand(w.was.string() + "/bin/setupCmdLine.sh probe it's");
    EXPECT_EQ(r.rc, 0) << r.err;
    std::string scripts = readFile(w.was / "logs" / "zevsim-scripts.log");
    EXPECT_NE(scripts.find("setupCmdLine.sh 'probe' 'it'\\''s'"), std::string::npos) << scripts;

    // The stop script without a server name must exit with 2 and print its usage.
    r = runCommand(w.was.string() + "/bin/stopServer.sh");
    EXPECT_EQ(r.rc, 2);
    EXPECT_NE(r.err.find("usage"), std::string::npos) << r.err;

    if (preV5()) {
        r = wscp("EnterpriseApp list\n");
        EXPECT_EQ(r.rc, 0) << r.err;
        // The list output puts a name that contains a blank in braces.
        EXPECT_EQ(r.out, "/EnterpriseApp:Shop/\n/EnterpriseApp:Admin/\n{/EnterpriseApp:My App/}\n");
        // The kept copy of the properties file has the port and no password.
        std::string kept;
        // The copy of the properties file that the scripting client keeps is found by its .props
        // extension under logs/wscp.
        for (auto& entry : fs::directory_iterator(w.was / "logs" / "wscp")) {
            if (entry.path().extension() == ".props") kept = readFile(entry.path());
        }
        EXPECT_NE(kept.find("wscp.hostPort=900"), std::string::npos);
        // Properties separate key and value by "=", ":" or blanks: every form is masked.
        for (const char* secret : {"sim-fixture-secret", "sim-colon-secret", "sim-blank-secret"})
            EXPECT_EQ(kept.find(secret), std::string::npos) << secret << " in " << kept;
        EXPECT_NE(kept.find("com.ibm.CORBA.loginPassword=********"), std::string::npos);
        EXPECT_NE(kept.find("com.ibm.ssl.keyStorePassword:********"), std::string::npos);
        EXPECT_NE(kept.find("  com.ibm.ssl.trustStorePassword   ********"), std::string::npos);

        // A modify is answered by the next show.
        const std::string target = "{/Node:simnode/ApplicationServer:server2/}";
        if (family().code == 35) {
            // A modify rewrites the server's arguments, and the next show must answer the new
            // value.
            wscp("ApplicationServer modify " + target + " -attribute { {CommandLineArgs {-Xmx512m -verbosegc} } }\n");
            r = wscp("ApplicationServer show " + target + " -attribute { CommandLineArgs }\n");
            EXPECT_EQ(r.out, "{CommandLineArgs {-Xmx512m -verbosegc}}\n");
        } else {
            wscp("ApplicationServer modify " + target +
                 " -attribute { { JVMConfig { {AdditionalCommandLineArgs {-Dx=y} } {BootClasspathPrepend {/a.jar} }"
                 " {VerboseGC true} } } }\n");
            r = wscp("ApplicationServer show " + target + " -attribute { JVMConfig }\n");
            EXPECT_NE(r.out.find("{AdditionalCommandLineArgs {-Dx=y}}"), std::string::npos) << r.out;
            EXPECT_NE(r.out.find("{BootClasspathPrepend {/a.jar}}"), std::string::npos) << r.out;
            // The generated arguments combine the prepended boot class path, the additional
            // arguments and the verbose GC setting.
            EXPECT_NE(r.out.find("{GeneratedCommandLineArgs {-Xbootclasspath/p:/a.jar -Dx=y  -verbosegc}}"),
                      std::string::npos)
                << r.out;
            EXPECT_NE(r.out.find("{VerboseGC true}"), std::string::npos) << r.out;
        }
    } else {
        jobject c = clientObject();
        jobject list = env->CallObjectMethod(
            c,
            method("restartApps", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Ljava/util/List;"),
            js("server1"), js("simnode"), js("Sh*,Adm?n"));
        ASSERT_EQ(takeException(), nullptr);
        ASSERT_NE(list, nullptr);
        jclass listClass = env->GetObjectClass(list);
        jint n = env->CallIntMethod(list, env->GetMethodID(listClass, "size", "()I"));
        ASSERT_EQ(takeException(), nullptr);
        ASSERT_EQ(n, 2);
        jmethodID get = env->GetMethodID(listClass, "get", "(I)Ljava/lang/Object;");
        EXPECT_EQ(str(env->CallObjectMethod(list, get, 0)), "Shop");
        EXPECT_EQ(str(env->CallObjectMethod(list, get, 1)), "Admin");
        jint rc = env->CallIntMethod(c, method("processConfigRequest", "(Ljava/lang/String;ZZ)I"), js("server1"),
                                     jboolean(JNI_TRUE), jboolean(JNI_FALSE));
        EXPECT_EQ(takeException(), nullptr);
        EXPECT_EQ(rc, 0);
        auto journal = journalSince();
        // The list's size and get calls are not expected in the journal: the last two lines are
        // processConfigRequest and, before it, restartApps.
        EXPECT_NE(journal.back().find("processConfigRequest(\"server1\", true, false)"), std::string::npos);
        EXPECT_NE(journal[journal.size() - 2].find("restartApps(\"server1\", \"simnode\", \"Sh*,Adm?n\")"),
                  std::string::npos);
    }

    // A scenario makes the runner's constructor throw; the caller sees a pending exception.
    writeFile(w.scenario, "on <init>\n  foreign runner broken\nend\n");
    jclass cls = env->FindClass("com/telvor/zev/ZEVHandleAsyncProcess");
    // NewObject answers null with the exception pending; takeException clears it before TearDown's
    // check.
    env->NewObject(cls, env->GetMethodID(cls, "<init>", "(IILjava/lang/String;)V"), jint(1), jint(1),
                   js("/bin/true"));
    EXPECT_NE(takeException(), nullptr);
}

TEST_F(SUITE, StartingAndStoppingThroughTheScriptsChangesTheStatus) {
    // Status "3" before the stop and "5" after, with process id "0" for a stopped server.
    ASSERT_EQ(instances()["server1"]["currentStatus"], "3");
    startStop("stop", "server1");
    auto servers = instances();
    EXPECT_EQ(servers["server1"]["currentStatus"], "5");
    EXPECT_EQ(servers["server1"]["processId"], "0");
    // The scripts now keep the cell's record, and they never started server2: it has not run.
    EXPECT_EQ(servers["server2"]["currentStatus"], "5");
    EXPECT_EQ(servers["server2"]["processId"], "0");
    Set ping = rowsOf(callSet("pingWASInstances", "(Ljava/lang/String;)" + sampleSig(), js("server1")));
    ASSERT_EQ(ping.rows.size(), 1u);
    EXPECT_EQ(keywords(ping.rows[0])["currentStatus"], "5");
    // A stopped server has no PMI data.
    EXPECT_EQ(rowsOf(callSet("getAppServerSample", "(Ljava/lang/String;)" + sampleSig(), js("server1"))).rows.size(),
              0u);

    // Starting server1 again puts it back to "3", which the later tests of the shared world
    // expect.
    startStop("start", "server1");
    servers = instances();
    EXPECT_EQ(servers["server1"]["currentStatus"], "3");
    if (!preV5()) {
        // The started server's process is the one that ran the script.
        EXPECT_EQ(servers["server1"]["processId"], std::to_string(getpid()));
    }
    EXPECT_EQ(servers["server2"]["currentStatus"], "5");
    EXPECT_EQ(servers["server2"]["processId"], "0");
    std::string log = readFile(servers["server1"]["stdoutFileName"]);
    // The server's stdout file must hold both the start message and the earlier stop message.
    EXPECT_NE(log.find("A SIMS0002I: Server server1 open for work."), std::string::npos);
    EXPECT_NE(log.find("SIMS0004I: Server server1 stopped."), std::string::npos);
}

// A running server whose own process has ended is reported stopped. Ended means absent, or
// alive only as a command line that is empty (not reaped yet); a command line that cannot be
// read (another user's process, /proc mounted with hidepid) says nothing, and the server runs.
// The cell is asked about process folders of a folder of the test's own.
TEST_F(SUITE, OnlyAnAbsentProcessOrAnEmptyCommandLineHasEnded) {
    // ownProcessRuns takes a folder laid out like /proc, a process id and a server name.
    jclass cell = env->FindClass("com/telvor/zev/sim/Cell");
    ASSERT_NE(cell, nullptr);
    jmethodID runs = env->GetStaticMethodID(cell, "ownProcessRuns", "(Ljava/lang/String;JLjava/lang/String;)Z");
    ASSERT_NE(runs, nullptr);
    const fs::path proc = w.dir / "proc";
    // A command line as /proc gives it: each word ends in a zero byte.
    auto commandLine = [](std::initializer_list<const char*> words) {
        std::string line;
        for (const char* word : words) line.append(word).push_back('\0');
        return line;
    };
    enum Folder { Absent, CommandLine, Unreadable };
    struct Case {
        const char* name;
        Folder folder;
        std::string line;
        bool runs;
    } cases[] = {
        {"absent", Absent, "", false},
        {"ended, not reaped", CommandLine, "", false},
        {"server1's stand-in", CommandLine,
         commandLine({"java", "-Dzev.collector.server=server1", "com.telvor.zev.collector.Main"}), true},
        {"another program under the id", CommandLine, commandLine({"/bin/sleep", "100"}), false},
        {"server2's stand-in", CommandLine,
         commandLine({"java", "-Dzev.collector.server=server2", "com.telvor.zev.collector.Main"}), false},
        // Mode bits keep nothing from root: a folder in the file's place is what no reader reads.
        {"unreadable command line", Unreadable, "", true},
    };
    long pid = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh id, 101 to 106, so no folder of an earlier case is seen.
        const fs::path process = proc / std::to_string(++pid);
        if (c.folder != Absent) fs::create_directories(process);
        if (c.folder == CommandLine) writeFile(process / "cmdline", c.line);
        // A folder named cmdline cannot be read as a file, even by root.
        if (c.folder == Unreadable) fs::create_directory(process / "cmdline");
        jboolean answer = env->CallStaticBooleanMethod(cell, runs, js(proc.string()), jlong(pid), js("server1"));
        ASSERT_EQ(takeException(), nullptr);
        EXPECT_EQ(answer == JNI_TRUE, c.runs);
    }
    // The fake process folders are removed so they do not outlast the test.
    fs::remove_all(proc);
}

TEST_F(SUITE, ScriptsRefuseOddServerNamesAndRecordThem) {
    if (preV5()) {
        // A server name with "../" is refused by the scripting client with a nonzero code and an
        // error text.
        RunResult r = wscp("ApplicationServer stop {/Node:simnode/ApplicationServer:../../x/}\n");
        EXPECT_NE(r.rc, 0);
        EXPECT_NE(r.err.find("invalid application server name"), std::string::npos) << r.err;
    } else {
        const std::string odd = "server1; rm -rf \"$HOME\" *";
        // Both a name with shell characters and a name starting with "-" must make the scripts
        // exit with 2. The log keeps the odd name whole, in single quotes.
        EXPECT_EQ(runScript(w.bin() + "/stopServer.sh", {odd}), 2);
        EXPECT_EQ(runScript(w.bin() + "/startServer.sh", {"-server1"}), 2);
        std::string scripts = readFile(fs::path(w.bin()).parent_path() / "logs" / "zevsim-scripts.log");
        EXPECT_NE(scripts.find("stopServer.sh 'server1; rm -rf \"$HOME\" *'"), std::string::npos) << scripts;
    }
    // After the refused calls, server1 is still running and the cell still lists only two servers.
    EXPECT_EQ(instances()["server1"]["currentStatus"], "3");
    EXPECT_EQ(instances().size(), 2u);
}

// A scenario that answers an int method with null is refused when it is read, with a message
// naming the rule, and the cell answers as if there were none.
TEST_F(SUITE, ANullRuleForAnIntMethodIsAScenarioError) {
    if (preV5()) {
        // Skipped for 3.5 and 4.0.
        GTEST_SKIP() << "the clients of 3.5 and 4.0 have no int method";
    }
    writeFile(w.scenario, "on processConfigRequest\n  null\nend\n");
    char errPath[] = "/tmp/zevsimerrXXXXXX";
    int errFile = mkstemp(errPath);
    ASSERT_GE(errFile, 0);
    // Standard error is pointed at a temporary file only for the call, so the JVM's scenario
    // message is captured. It is restored before any expectation writes output.
    int savedErr = dup(2);
    dup2(errFile, 2);
    jint rc = env->CallIntMethod(clientObject(), method("processConfigRequest", "(Ljava/lang/String;ZZ)I"),
                                 js("server1"), jboolean(JNI_TRUE), jboolean(JNI_FALSE));
    jthrowable thrown = takeException();
    dup2(savedErr, 2);
    close(savedErr);
    close(errFile);
    std::string err = readFile(errPath);
    unlink(errPath);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(rc, 0);
    // The refused rule leaves the call answering 0 with no exception.
    EXPECT_NE(err.find("line 3: processConfigRequest returns int, so 'null' cannot answer it"), std::string::npos)
        << err;
}

// A state file that is there but cannot be read for a moment (the process has no descriptor
// left) keeps the servers the cell last read from it: server1 stays stopped with no process, and
// server2 is not made running again, as the cell's built-in servers would have it.
TEST_F(SUITE, AStateFileThatCannotBeReadKeepsTheServersLastRead) {
    // Starts from a known state: server1 stopped by the script, and server2, never started, also
    // stopped.
    startStop("stop", "server1");
    auto known = instances();
    ASSERT_EQ(known["server1"]["currentStatus"], "5");
    ASSERT_EQ(known["server2"]["currentStatus"], "5");
    std::map<std::string, std::map<std::string, std::string>> unreadable;
    {
        // The lowest free descriptor becomes the limit: no file can be opened.
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
        const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
        ASSERT_GE(lowestFree, 0);
        close(lowestFree);
        rlimit none = before;
        // Example: with descriptors 0 to 9 in use, the probe gets 10 and the limit becomes 10, so
        // every further open fails.
        none.rlim_cur = static_cast<rlim_t>(lowestFree);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
        // This probe shows whether any descriptor was still free.
        const int refused = open("/dev/null", O_RDONLY | O_CLOEXEC);
        unreadable = instances();
        // The limit is restored before the ASSERTs that might return early, so a failed check
        // cannot leave the process without descriptors.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
        ASSERT_LT(refused, 0) << "a descriptor was left";
    }
    for (const char* server : {"server1", "server2"}) {
        SCOPED_TRACE(server);
        EXPECT_EQ(unreadable[server]["currentStatus"], "5");
        EXPECT_EQ(unreadable[server]["processId"], "0");
    }
    // server1 is started again, so the tests that share this world find it running.
    startStop("start", "server1");
    EXPECT_EQ(instances()["server1"]["currentStatus"], "3");
}

// A script killed while it holds the state file's lock does not block the next one.
TEST_F(SUITE, AStateLockLeftByAKilledScriptIsTakenOver) {
    const std::string setup = w.bin() + "/setupCmdLine.sh";
    pid_t holder = fork();
    if (holder == 0) {
        // The argument after the -c text becomes $0, so the shell sources setupCmdLine.sh with
        // ZEVSIM_SOURCED=1 set. It takes the lock and kills itself with SIGKILL, leaving the lock
        // behind. Exit 3 is reached only when zevsim_lock fails.
        const char* argv[] = {"/bin/sh", "-c", "ZEVSIM_SOURCED=1; . \"$0\"; zevsim_lock && kill -KILL $$; exit 3",
                              setup.c_str(), nullptr};
        execv(argv[0], const_cast<char* const*>(argv));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    // The holder must have died by the signal; a normal exit means the lock was never taken.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the holder ended with status " << WEXITSTATUS(status);
    // The lock names its holder, which is gone.
    fs::path lock = fs::path(w.bin()).parent_path() / "logs" / "zevsim.state.lock";
    // The lock file holds the holder's process id and a newline. execv keeps the forked child's
    // id, so the shell's $$ is holder.
    EXPECT_EQ(readFile(lock), std::to_string(holder) + "\n");

    auto begin = std::chrono::steady_clock::now();
    startStop("stop", "server1");
    // The stop must go through within 20 seconds, taking over the dead holder's lock.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    EXPECT_EQ(instances()["server1"]["currentStatus"], "5");
}

#endif  // ZEV_SIM_NOLOG

}  // namespace
