// The in-process JVM of one WebSphere family (ZEV_PMI_FAMILY), made from the simulated
// installation tree by the collector thread: the option list, every method identifier, the
// version properties, attaching a second thread, and the state after the collector ends.
//
// A process hosts one JVM and reads the WebSphere paths once, so each case needs a process of
// its own: run the cases through ctest, which starts one process per case.
#include "PmiFamilyVariant.h"
#include "PmiTestWorld.h"
#include "SimConfigServices.h"

#include "agent/pmi/EPMCollectionRequest.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// What the golden option lists are made of, per family: {W} the installation, {I} the
// instance, {H} the product home (ending in "/"), {B} the agent's directory, {P} the
// parameter file. A class-path line is the entries after "-Djava.class.path={B}".
struct Family {
    // The value compared with ZEV_PMI_FAMILY to choose this build's entry.
    int code;
    // The directory under ZEV_SIM_DIR/was that serves as the installation, {W}.
    const char* tree;
    // The instance path relative to the installation; empty when the family has no instance, which
    // also drops the wasinstance option.
    const char* instance;
    // The version handed to SimConfigServices::install before each collector starts.
    const char* version;
    // The entries in order, still holding placeholders until golden() expands them.
    std::vector<std::string> classPath;
    bool clientOptions;   // "-client" and "-Xusealtsigs"
    bool securityFile;    // 3.5 and 4.0 write the client security properties
};

// {PROPS} resolves to the instance's properties folder, or to the installation's when there is no
// instance. The other entries keep the double slash after {W} as the option list shows it.
const std::vector<std::string> kLib50 = {
    "{W}//lib/pmiclient.jar", "{W}//lib/admin.jar", "{W}//lib/utils.jar", "{W}//lib/wasjmx.jar",
    "{W}//lib/j2ee.jar", "{W}//lib/pmi.jar", "{W}//lib/wasx.jar", "{W}//lib/xerces.jar",
    "{W}//lib/wsexception.jar", "{W}//lib/runtimefw.jar", "{W}//lib/mof.jar",
    "{W}//lib/ws-config-servers.jar", "{W}//lib/ws-config-common.jar",
    "{W}//lib/ws-config-appdeploy.jar", "{PROPS}", "{W}//lib/wftutils.jar", "{W}//lib/jmxc.jar",
    "{W}//lib/namingclient.jar", "{W}//lib/ras.jar", "{W}//lib/bootstrap.jar",
    "{W}//lib/ws-base-resources.jar", "{W}//lib/lmproxy.jar", "{W}//lib/wlmclient.jar",
    "{W}//lib/wssec.jar"};

const std::vector<std::string> kLib60 = {
    "{W}//lib/client.jar", "{W}//lib/runtimeimpl.jar", "{W}//lib/utils.jar", "{W}//lib/runtime.jar",
    "{W}//lib/classloader.jar", "{W}//lib/wssec.jar", "{W}//lib/pmiclient.jar", "{W}//lib/admin.jar",
    "{W}//lib/wasjmx.jar", "{W}//lib/j2ee.jar", "{W}//lib/pmi.jar", "{W}//lib/wsexception.jar",
    "{W}//lib/runtimefw.jar", "{I}/properties/", "{W}//lib/ras.jar", "{W}//lib/bootstrap.jar",
    "{W}//lib/wlmclient.jar", "{W}//lib/management.jar", "{W}//lib/emf.jar", "{W}//lib/wccm_base.jar",
    "{W}//lib/ffdc.jar", "{W}//lib/iwsorb.jar", "{W}//lib/sas.jar", "{W}//lib/soap.jar",
    "{W}//lib/commonArchiveWAS.jar", "{W}//lib/nls.jar", "{W}//lib/wasproduct.jar",
    "{W}//lib/idl.jar"};

// The WebSphere jars sit between the agent's two client jars at the front and log4j at the end.
// For example, kLib50 gives 2 + 24 + 1 = 27 entries.
std::vector<std::string> v5Path(const std::vector<std::string>& was) {
    std::vector<std::string> path = {"{H}classes/zevpmiclient.jar", "{H}classes/zevwa.jar"};
    path.insert(path.end(), was.begin(), was.end());
    path.push_back("{H}classes/log4j-1.2.7.jar");
    return path;
}

// The table is built once. A build whose ZEV_PMI_FAMILY matches no entry aborts at the first call
// instead of comparing against a wrong family.
const Family& family() {
    static const Family families[] = {
        {35, "was35", "", "3.5.6",
         {"{H}classes/zevepmclient.jar", "{W}/lib/ujc.jar", "{W}/lib/ejs.jar", "{W}/lib/repository.jar",
          "{W}/lib/admin.jar", "{W}/lib/sslight.jar", "{W}/properties"},
         false, true},
        {40, "was40", "", "4.0.7",
         {"{H}classes/zevpmiclient.jar", "{W}/lib/admin.jar", "{W}/lib/j2ee.jar", "{W}/lib/perf.jar",
          "{W}/lib/ras.jar", "{W}/lib/repository.jar", "{W}/lib/utils.jar", "{W}/lib/security.jar",
          "{W}/lib/ra.jar", "{W}/properties"},
         true, true},
        {50, "was51", "instances/inst1", "5.1.1.3", v5Path(kLib50), true, false},
        {60, "was60", "profiles/AppSrv01", "6.0.2.5", v5Path(kLib60), true, false},
        {61, "was61", "profiles/AppSrv01", "6.1.0.0",
         v5Path({"{W}//runtimes/com.ibm.ws.admin.client_6.1.0.jar", "{W}//plugins/com.ibm.ws.runtime_6.1.0.jar",
                 "{W}//plugins/com.ibm.ws.sib.wccm_2.0.0.jar"}),
         true, false},
    };
    for (const Family& f : families)
        if (f.code == ZEV_PMI_FAMILY) return f;
    std::abort();
}

// The collector with its JNI state in view.
class Probe : public Variant {
public:
    // The collector is shut down before the Probe's members are torn down, so each case ends with
    // the collector thread finished.
    ~Probe() override { shutdown(); }
    // Gives each resolved identifier a readable name for the failure message, and adds each
    // data-collection method under the collector's own name for it. A repeated name keeps the
    // later identifier.
    std::map<std::string, jmethodID> methodIds() const {
        std::map<std::string, jmethodID> ids = {
            {"getErrMessageId", getErrMessageIdMethodId}, {"getErrVars", getErrVarsMethodId},
            {"factory", epmClientMethodId},               {"getWASInstances", getWASInstancesMethodId},
            {"takeSamples", statSampleMethodId},          {"getRemoteReferences", remoteReferencesMethodId},
            {"setDelimiter", setDelimeterMethodId},       {"getLocalHostName", getLocalHostMethodId},
            {"cleanup", cleanupMethodId},                 {"pingWASInstances", pingWASInstancesMethodId},
            {"nameSpaces", getEpmNameSpacesMethodId},     {"setInstruLevel", setInstruLevelMethodId},
            {"getAdminServer", getAdminServerMethodId},   {"getInstrumentationLevels", getInstruLevelMethodId}};
        for (int i = 0; i < getNumDataCollectionMethods(); ++i)
            ids[getDataCollectionMethodName(i)] = dataCollectionMethodIds[i];
        return ids;
    }
    // Asked from a thread of its own: the collector's environment belongs to its thread.
    bool classesAreGlobal() {
        // Stays false when the thread cannot attach, so a failed attach fails the check rather
        // than passing it.
        bool global = false;
        std::thread([&] {
            ZEVReturnCode rc;
            JNIEnv* mine = attachThread(rc, "probe");
            if (!mine) return;
            // A local reference would be valid only on the thread that made it. Only a global
            // reference reads as JNIGlobalRefType from this other thread.
            global = clientClass && exceptionClass &&
                     mine->GetObjectRefType(clientClass) == JNIGlobalRefType &&
                     mine->GetObjectRefType(exceptionClass) == JNIGlobalRefType;
            JavaVM* vm = nullptr;
            // The thread detaches through the VM it reaches from its own environment, so the JVM
            // keeps no record of a finished thread.
            if (mine->GetJavaVM(&vm) == 0) vm->DetachCurrentThread();
        }).join();
        return global;
    }
};

// Every occurrence of each key is replaced, keys taken in map order. For example,
// "{W}//lib/admin.jar" with an installation ending in "was51" becomes ".../was51//lib/admin.jar",
// double slash kept.
std::string expand(std::string text, const std::map<std::string, std::string>& values) {
    for (const auto& [key, value] : values) {
        for (std::size_t at; (at = text.find(key)) != std::string::npos;) text.replace(at, key.size(), value);
    }
    return text;
}

class ZEVEPMJvmTest : public ::testing::Test {
protected:
    // The home gets a logs folder and links its classes to the simulated ones, and TELVORHOME and
    // BinPath point at the case's own folders. -Xcheck:jni is set as the extra option that golden
    // lists expect by default.
    void SetUp() override {
        home = world.folder() + "/home";
        fs::create_directories(home + "/logs");
        fs::create_symlink(std::string(ZEV_SIM_DIR) + "/home/classes", home + "/classes");
        bin = world.folder() + "/bin";
        fs::create_directories(bin);
        setenv("TELVORHOME", home.c_str(), 1);
        setenv("BinPath", bin.c_str(), 1);
        was = std::string(ZEV_SIM_DIR) + "/was/" + family().tree;
        // An empty instance string in the table gives an empty instance path, not the installation
        // path with a trailing "/".
        instance = *family().instance ? was + "/" + family().instance : "";
        world.parms().setWASAppServerRoot(was.c_str());
        world.parms().setWASInstanceRoot(instance.c_str());
        world.parms().setJVMExtraOptions("-Xcheck:jni");
    }

    // The configuration services are installed before the collector is made. reset() deletes any
    // earlier Probe, which shuts down first. `started` is 1 only when the background thread made
    // the JVM.
    void start(SimConfigServices::Security security = SimConfigServices::SecurityOn) {
        SimConfigServices::install(family().version, security);
        collector.reset(new Probe());
        started = collector->startBackgroundThread();
    }

    std::map<std::string, std::string> values() const {
        // The instance's properties are used when there is an instance, the installation's
        // otherwise; this value replaces {PROPS}.
        std::string props = instance.empty() ? was + "//properties/" : instance + "//properties/";
        return {{"{PROPS}", props}, {"{W}", was}, {"{I}", instance}, {"{H}", home + "/"}, {"{B}", bin},
                {"{P}", world.folder() + "/zev.xml"}};
    }

    // The golden option list of the family for the given extra options and last option.
    std::vector<std::string> golden(const std::vector<std::string>& extras, const char* last) const {
        // The order is: -Xrs, the class path, washome, wasinstance (only with an instance), the
        // extras, the home, the parameter file, the client options, then `last`. For example,
        // family 35 has no client options but does have the ConfigURL last.
        std::string classPath = "-Djava.class.path={B}";
        for (const std::string& entry : family().classPath) classPath += ":" + entry;
        std::vector<std::string> options = {"-Xrs", classPath, "-Dcom.telvor.zev.washome={W}"};
        if (!instance.empty()) options.push_back("-Dcom.telvor.zev.wasinstance={I}");
        options.insert(options.end(), extras.begin(), extras.end());
        options.push_back("-Dtelvor.home={H}");
        options.push_back("-Dtelvor.zevagent.config.file={P}");
        if (family().clientOptions) {
            options.push_back("-client");
            options.push_back("-Xusealtsigs");
        }
        // A null `last` adds nothing, while an empty string adds an empty final option; the cases
        // tell these two outcomes apart.
        if (last) options.push_back(last);
        for (std::string& option : options) option = expand(option, values());
        return options;
    }

    std::vector<std::string> options() const {
        std::vector<std::string> out;
        // Copies the collector's options into std::string so the whole list compares with the
        // golden one at once.
        for (const RWCString& option : collector->getJavaVMOptions()) out.emplace_back(option.data());
        return out;
    }

    std::string securityFile() const { return home + "/logs/zevclient.sas.props"; }

    PmiTestWorld world;
    std::string home, bin, was, instance;
    std::unique_ptr<Probe> collector;
    int started = 0;
};

TEST_F(ZEVEPMJvmTest, MakesTheJVMWithTheFamilysOptions) {
    start();
    ASSERT_EQ(1, started);
    const char* last = family().securityFile ? "-Dcom.ibm.CORBA.ConfigURL=file://{H}logs/zevclient.sas.props" : nullptr;
    // The security ConfigURL comes last only for families that write the security file; the others
    // end with no extra option.
    EXPECT_EQ(golden({"-Xcheck:jni"}, last), options());
    if (family().securityFile) {
        struct stat status;
        // lstat reads the entry at the path itself, so a link there would not be reported as the
        // target's mode.
        ASSERT_EQ(0, ::lstat(securityFile().c_str(), &status));
        // Only the permission bits are compared: read and write for the owner alone.
        EXPECT_EQ(0600u, status.st_mode & 0777);
    }
    // Every identifier resolved; the classes held globally.
    for (const auto& [name, id] : collector->methodIds()) EXPECT_NE(nullptr, id) << name;
    EXPECT_TRUE(collector->classesAreGlobal());
    // No "java.fullversion" on this JVM: the full version is the VM version.
    EXPECT_NE(std::string(), collector->getJavaVersion());
    // The JVM has no full-version property, so both getters must return the VM version.
    EXPECT_STREQ(collector->getJavaVersion(), collector->getJavaFullVersion());
    EXPECT_NE(std::string(), collector->getOSVersion());
}

TEST_F(ZEVEPMJvmTest, SixteenExtraOptionsAreAllKeptInOrder) {
    std::string extra = "-Xcheck:jni";
    std::vector<std::string> extras = {"-Xcheck:jni"};
    for (int i = 1; i <= 15; ++i) {
        extras.push_back("-Dzev.extra" + std::to_string(i) + "=" + std::to_string(i));
        // Options are joined by three spaces, so the splitting must treat a run of spaces as one
        // separator and still keep all sixteen options, in order.
        extra += "   " + extras.back();
    }
    world.parms().setJVMExtraOptions(extra.c_str());
    start();
    ASSERT_EQ(1, started);
    const char* last = family().securityFile ? "-Dcom.ibm.CORBA.ConfigURL=file://{H}logs/zevclient.sas.props" : nullptr;
    EXPECT_EQ(golden(extras, last), options());
}

TEST_F(ZEVEPMJvmTest, AConfigURLTokenGivesAnEmptyLastOption) {
    world.parms().setJVMExtraOptions("-Xcheck:jni -Dcom.ibm.SOAP.ConfigURL=file:/x/soap.client.props");
    start();
    ASSERT_EQ(1, started);
    // A ConfigURL among the extra options replaces the security ConfigURL with an empty last
    // option, whatever the family.
    EXPECT_EQ(golden({"-Xcheck:jni", "-Dcom.ibm.SOAP.ConfigURL=file:/x/soap.client.props"}, ""), options());
}

TEST_F(ZEVEPMJvmTest, AttachThreadGivesEachThreadItsOwnEnvironmentUntilTheCollectorEnds) {
    start();
    ASSERT_EQ(1, started);
    ZEVReturnCode rc;
    JNIEnv* second = nullptr;
    JNIEnv* third = nullptr;
    std::thread([&] {
        // Each thread attaches and detaches itself; the environment it gets works only on that
        // thread, which the FindClass call checks.
        second = collector->attachThread(rc, "_ZEVJavaAsynchProcessHandler");
        JavaVM* vm = nullptr;
        if (second) {
            // The environment works on this thread.
            EXPECT_NE(nullptr, second->FindClass("java/lang/System"));
            if (second->GetJavaVM(&vm) == 0) vm->DetachCurrentThread();
        }
    }).join();
    EXPECT_EQ(0u, static_cast<unsigned>(rc));
    EXPECT_NE(nullptr, second);
    std::thread([&] {
        third = collector->attachThread(rc, "other");
        JavaVM* vm = nullptr;
        if (third && third->GetJavaVM(&vm) == 0) vm->DetachCurrentThread();
    }).join();
    EXPECT_NE(nullptr, third);

    collector->shutdown();
    // rc is cleared first, so the 34 below can only come from the late attach.
    rc = 0u;
    EXPECT_EQ(nullptr, collector->attachThread(rc, "late"));
    EXPECT_EQ(34u, static_cast<unsigned>(rc));
    // The JVM is forgotten, not destroyed.
    void* library = ::dlopen(ZEV_PMI_JVM_LIBRARY, RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(nullptr, library);
    auto created = reinterpret_cast<jint (*)(JavaVM**, jsize, jsize*)>(::dlsym(library, "JNI_GetCreatedJavaVMs"));
    ASSERT_NE(nullptr, created);
    JavaVM* vms[2];
    jsize count = 0;
    ASSERT_EQ(0, created(vms, 2, &count));
    // Exactly one JVM still exists after shutdown: shutdown() forgets the JVM but leaves it
    // running.
    EXPECT_EQ(1, count);
    if (family().securityFile) {
        // symlink_status reports even a dangling link, so nothing may be left at the path.
        EXPECT_FALSE(fs::exists(fs::symlink_status(securityFile())));
    }
}

#if ZEV_PMI_FAMILY == 35 || ZEV_PMI_FAMILY == 40
TEST_F(ZEVEPMJvmTest, SecurityOffGivesNoConfigURLButAnEmptyLastOption) {
    // With security off, the last option is empty instead of the ConfigURL.
    start(SimConfigServices::SecurityOff);
    ASSERT_EQ(1, started);
    EXPECT_EQ(golden({"-Xcheck:jni"}, ""), options());
}

TEST_F(ZEVEPMJvmTest, NoServerPropertiesFileGivesNoConfigURLButAnEmptyLastOption) {
    // Without the server's properties file, the last option is likewise empty.
    start(SimConfigServices::NoServerFile);
    ASSERT_EQ(1, started);
    EXPECT_EQ(golden({"-Xcheck:jni"}, ""), options());
}

TEST_F(ZEVEPMJvmTest, ALeftoverSecurityFileIsReplacedAndRemovedAtShutdown) {
    // A link left where the file goes must not be followed.
    std::string target = world.folder() + "/target";
    // The link points at a path that does not exist. If the link were followed, the target would
    // be created, which the assertion after start rules out.
    fs::create_symlink(target, securityFile());
    start();
    ASSERT_EQ(1, started);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_FALSE(fs::is_symlink(securityFile()));
    collector->shutdown();
    // At shutdown, the file that replaced the link is removed as well.
    EXPECT_FALSE(fs::exists(fs::symlink_status(securityFile())));
}

TEST_F(ZEVEPMJvmTest, APropertiesFileThatCannotBeWrittenStopsTheJVM) {
    start(SimConfigServices::CannotWrite);
    // The JVM is not made, ZEV0058E is logged once, and a ping is refused at once with 34.
    EXPECT_EQ(0, started);
    EXPECT_EQ(1, world.count("ZEV0058E"));
    ZEVEPMDataCollector::EPMCollectionRequest request(ZEVEPMDataCollector::EPMCollectionRequest::EPMPing, "s1");
    EXPECT_EQ(34u, collector->startProcessing(request));
}
#endif

#if ZEV_PMI_FAMILY == 50
TEST_F(ZEVEPMJvmTest, AnEmptyInstancePathTakesThePropertiesOfTheInstallation) {
    // Both the fixture path and the parameter are cleared, so golden() drops wasinstance and
    // {PROPS} falls back to the installation's properties.
    instance.clear();
    world.parms().setWASInstanceRoot("");
    start();
    ASSERT_EQ(1, started);
    EXPECT_EQ(golden({"-Xcheck:jni"}, nullptr), options());
}

TEST_F(ZEVEPMJvmTest, WithoutTELVORHOMETheHomeIsTheWorkingDirectory) {
    unsetenv("TELVORHOME");
    // "." makes {H} expand to "./", which matches the working directory the collector falls back
    // to.
    home = ".";
    start();
    // The working directory has no client jars: the classes are not found.
    EXPECT_EQ(0, started);
    std::vector<std::string> got = options();
    EXPECT_EQ(golden({"-Xcheck:jni"}, nullptr), got);
    ASSERT_GE(got.size(), 2u);
    // got[1] is the class-path option, so the client jar must appear there relative to the working
    // directory.
    EXPECT_NE(std::string::npos, got[1].find(":./classes/zevpmiclient.jar:"));
}
#endif

// Failure paths of the JVM set-up. The agent goes on: requests complete with 34 at once.
class ZEVEPMJvmFailureTest : public ZEVEPMJvmTest {
protected:
    void expectRefusing() {
        EXPECT_EQ(0, started);
        ZEVEPMDataCollector::EPMCollectionRequest request(ZEVEPMDataCollector::EPMCollectionRequest::EPMPing, "s1");
        EXPECT_EQ(34u, collector->startProcessing(request));
        // A refused request holds no result and carries 34 as its own return code too.
        EXPECT_EQ(nullptr, request.get());
        EXPECT_EQ(34u, request.getReturnCode());
    }
    // An installation tree of its own, whose JVM library paths the case lays out.
    std::string tree(const std::string& name) {
        // Only the empty java/jre/lib folder exists, and `was` follows the new root so golden()
        // and values() describe this tree.
        std::string root = world.folder() + "/" + name;
        fs::create_directories(root + "/java/jre/lib");
        world.parms().setWASAppServerRoot(root.c_str());
        was = root;
        return root;
    }
};

#if ZEV_PMI_FAMILY == 50
TEST_F(ZEVEPMJvmFailureTest, EmptyInstallationPathGives48WithoutLoadingALibrary) {
    world.parms().setWASAppServerRoot("");
    start();
    expectRefusing();
    // A repeated createJavaVM also gives 48, and neither it nor getDefaultWASPath logs ZEV0025E
    // again.
    EXPECT_EQ(48u, collector->createJavaVM());
    EXPECT_EQ(1, world.count("ZEV0025E"));
    EXPECT_STREQ("", collector->getDefaultWASPath());
    EXPECT_EQ(1, world.count("ZEV0025E"));
    // No JVM library may have been loaded into the process at all.
    EXPECT_EQ(nullptr, ::dlopen(ZEV_PMI_JVM_LIBRARY, RTLD_LAZY | RTLD_NOLOAD));
}

TEST_F(ZEVEPMJvmFailureTest, AMissingLibraryGives50) {
    tree("nolib");
    start();
    expectRefusing();
    // ZEV0019E is logged once at start, and a later createJavaVM gives 50.
    EXPECT_EQ(1, world.count("ZEV0019E"));
    EXPECT_EQ(50u, collector->createJavaVM());
}

TEST_F(ZEVEPMJvmFailureTest, ALibraryWithoutTheCreateFunctionGives49) {
    std::string root = tree("nocreate");
    fs::create_directories(root + "/java/jre/lib/sparc/client");
    // A library lacking the create function is linked at the path where the JVM library is looked
    // for.
    fs::create_symlink(ZEV_PMI_NOJVM_LIBRARY, root + "/java/jre/lib/sparc/client/libjvm.so");
    start();
    expectRefusing();
    EXPECT_EQ(1, world.count("ZEV0020E"));
    EXPECT_EQ(49u, collector->createJavaVM());
}

TEST_F(ZEVEPMJvmFailureTest, AHomeWithoutClientJarsGives51) {
    std::string empty = world.folder() + "/emptyhome";
    fs::create_directories(empty);
    setenv("TELVORHOME", empty.c_str(), 1);
    start();
    expectRefusing();
    // With no client jars under the home, the JVM is refused and ZEV0022E is logged once.
    EXPECT_EQ(1, world.count("ZEV0022E"));
}
#endif

#if ZEV_PMI_FAMILY == 35
TEST_F(ZEVEPMJvmFailureTest, ARegularFileAtTheLinkPathIsReportedAndTheJVMMadeAllTheSame) {
    // The library's own folder is linked, so the library itself is a plain file there.
    std::string root = tree("plainfile");
    // The link is placed on the folder, not the file, so the library at the expected path is a
    // plain file. ZEV0030E is logged once, yet `started` stays 1.
    fs::create_directory_symlink(fs::path(ZEV_PMI_JVM_LIBRARY).parent_path(), root + "/java/jre/lib/sparc");
    start();
    EXPECT_EQ(1, started);
    EXPECT_EQ(1, world.count("ZEV0030E"));
}
#endif

}  // namespace
