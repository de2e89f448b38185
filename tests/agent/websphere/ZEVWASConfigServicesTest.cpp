// Version detection over the simulated and temporary trees, the factory, the bootstrap port,
// the security files and the login properties file. The instance path is read once per
// process: ctest runs each case in a process of its own.
#include "PmiTestWorld.h"
#include "WebSphereTestFiles.h"

#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/websphere/ZEVWAS4ConfigServices.h"
#include "agent/websphere/ZEVWAS5ConfigServices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Each case writes its trees in the world's temporary folder. write makes the parent folders
// first, so a deep relative path needs no setup.
class ZEVWASConfigServicesTest : public ::testing::Test {
protected:
    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    std::string read(const std::string& path) { return readWholeFile(path); }
    static std::string tag(const char* version) {
        // The version is padded with spaces: tag("4.0.7") gives <version> 4.0.7 </version>, and
        // the cases still expect a plain 4.0.7, so the reader trims them.
        return std::string("<product>\n  <version> ") + version + " </version>\n</product>\n";
    }
    // A 3.5/4.0 tree with security files and, when asked, admin.config.
    std::string classicTree(const std::string& name, const char* version, const std::string& admin,
                            const char* serverEnabled = "true") {
        // Writes product.xml; admin.config only when admin text is given; a server file with the
        // given securityEnabled value plus the login user, password and principal; and a client
        // file whose login source is prompt.
        std::string w = world.folder() + "/" + name;
        write(w + "/properties/com/ibm/websphere/product.xml", tag(version));
        if (!admin.empty()) write(w + "/bin/admin.config", admin);
        write(w + "/properties/sas.server.props",
              std::string("com.ibm.CORBA.securityEnabled=") + serverEnabled +
                  "\ncom.ibm.CORBA.loginUserid=admin\ncom.ibm.CORBA.loginPassword=fixture-pw\n"
                  "com.ibm.CORBA.principalName=cell/admin\n");
        write(w + "/properties/sas.client.props",
              "com.ibm.CORBA.loginSource=prompt\ncom.ibm.CORBA.loginTimeout=300\n");
        return w;
    }

    PmiTestWorld world;
};

TEST_F(ZEVWASConfigServicesTest, VersionsOfTheSimulatedTrees) {
    struct Case {
        const char* tree;
        const char* version;
        int variant;
    } cases[] = {{"was35", "3.5.6", 3}, {"was40", "4.0.7", 4}, {"was51", "5.1.1.3", 5},
                 {"was60", "6.0.2.5", 5}, {"was61", "6.1.0.0", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        // Checks the version text and, through the factory, the variant: 3.5 gives 3, 4.0 gives 4,
        // and 5.1, 6.0 and 6.1 all give 5.
        std::string w = std::string(ZEV_SIM_DIR) + "/was/" + c.tree;
        RWCString found = ZEVWASConfigServices::getFullWASVersionStatic(w.c_str());
        EXPECT_STREQ(c.version, found.data());
        std::unique_ptr<ZEVWASConfigServices> services(
            ZEVWASConfigServices::createWASConfigServices(w.c_str(), "/opt/i", "", "", 0));
        EXPECT_EQ(c.variant, services->getWASVersion());
        EXPECT_STREQ(found.data(), services->getFullWASVersion());
    }
    // No tree is reported unsupported, and ZEV0057I appears once per tree, five in all.
    EXPECT_EQ(0, world.count("ZEV0030E"));
    EXPECT_EQ(5, world.count("ZEV0057I"));
}

// A version is reported even when it is unsupported. ND alone and major 7 still give their numbers
// along with one ZEV0030E, and BASE.product is preferred over ND.product. A tree with no version
// file gives Unknown and one ZEV0051E, and a tag broken over two lines is not read.
TEST_F(ZEVWASConfigServicesTest, VersionFilesOfTemporaryTrees) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;  // relative path, text
        const char* expected;
        int unsupported;  // messages 30
        int missing;      // messages 51
        const char* reason;
    } cases[] = {
        {"6.0 base", {{"properties/version/WAS.product", "<version>6.0.2.5</version>\n"}}, "6.0.2.5", 0, 0, ""},
        {"ND alone", {{"properties/version/ND.product", tag("6.1.0.0")}}, "6.1.0.0", 1, 0,
         "Unsupported WebSphere Network Deployment configuration"},
        {"BASE before ND",
         {{"properties/version/ND.product", tag("6.1.0.0")}, {"properties/version/BASE.product", tag("5.1.1.3")}},
         "5.1.1.3", 0, 0, ""},
        {"major 7", {{"properties/version/WAS.product", tag("7.0.0.1")}}, "7.0.0.1", 1, 0,
         "Unsupported WebSphere WAS 6.0 Base version configuration"},
        {"no tag", {{"properties/version/WAS.product", "<product/>\n"}}, "Unknown", 1, 0, ""},
        {"4.0 without admin.config", {{"properties/com/ibm/websphere/product.xml", tag("4.0.7")}}, "4.0.7",
         1, 0, "Unsupported WebSphere WAS V3.5 or WAS V4 configuration"},
        {"4.0 with admin.config",
         {{"properties/com/ibm/websphere/product.xml", tag("4.0.7")}, {"bin/admin.config", "x=1\n"}},
         "4.0.7", 0, 0, ""},
        {"no file", {}, "Unknown", 0, 1, ""},
        {"a tag split over two lines", {{"properties/version/WAS.product", "<version>6\n</version>\n"}},
         "Unknown", 1, 0, ""},
    };
    // Each case gets a folder of its own (tree0, tree1 and so on), so no case sees another's
    // files.
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string w = world.folder() + "/tree" + std::to_string(i++);
        fs::create_directories(w);
        for (const auto& f : c.files) write(w + "/" + f.first, f.second);
        // Message counts run across the cases, so each case checks only what it added.
        int before30 = world.count("ZEV0030E"), before51 = world.count("ZEV0051E");
        EXPECT_STREQ(c.expected, ZEVWASConfigServices::getFullWASVersionStatic(w.c_str()).data());
        EXPECT_EQ(c.unsupported, world.count("ZEV0030E") - before30);
        EXPECT_EQ(c.missing, world.count("ZEV0051E") - before51);
        // The reason, when given, is in the newest message.
        if (*c.reason) {
            EXPECT_NE(std::string::npos, world.texts().back().find(c.reason));
        }
    }
}

TEST_F(ZEVWASConfigServicesTest, ASecondCallReadsNoFileAndAnEmptyPathIsUnknown) {
    std::string w = world.folder() + "/was60";
    write(w + "/properties/version/WAS.product", tag("6.0.2.5"));
    EXPECT_STREQ("6.0.2.5", ZEVWASConfigServices::getFullWASVersionStatic(w.c_str()).data());
    fs::remove_all(w);
    // The tree is gone, yet the same text comes back and ZEV0057I stays at one: the first answer
    // is kept.
    EXPECT_STREQ("6.0.2.5", ZEVWASConfigServices::getFullWASVersionStatic(w.c_str()).data());
    EXPECT_EQ(1, world.count("ZEV0057I"));
    // An empty path is Unknown without a missing-file message.
    EXPECT_STREQ("Unknown", ZEVWASConfigServices::getFullWASVersionStatic("").data());
    EXPECT_EQ(0, world.count("ZEV0051E"));
}

// Only the first character of the version counts: 3 gives variant 3, 4 gives 4, and 5, 6 or a tree
// without a version file (Unknown) all give 5.
TEST_F(ZEVWASConfigServicesTest, TheFactoryPicksTheVariantByTheFirstCharacter) {
    struct Case {
        const char* version;
        int variant;
    } cases[] = {{"3.5.7", 3}, {"4.0.7", 4}, {"5.1.1.3", 5}, {"6.1.0.0", 5}, {"", 5}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        std::string w = world.folder() + "/f" + std::to_string(i++);
        fs::create_directories(w);
        if (*c.version) write(w + "/properties/version/WAS.product", tag(c.version));
        std::unique_ptr<ZEVWASConfigServices> services(
            ZEVWASConfigServices::createWASConfigServices(w.c_str(), "/opt/i", "", "", 0));
        EXPECT_EQ(c.variant, services->getWASVersion());
    }
}

// Worked through the cases: a bootstrapPort key gives its value, 2809; no key gives 900 with
// naming port 0; a key of 0 falls back to the naming port, 1234; and no admin.config at all gives
// 900.
TEST_F(ZEVWASConfigServicesTest, TheBootstrapPortComesFromAdminConfigElseTheNamingPort) {
    struct Case {
        const char* admin;
        unsigned namingPort;
        int expected;
    } cases[] = {{"com.ibm.ejs.sm.adminServer.bootstrapPort=2809\n", 0, 2809},
                 {"other=1\n", 0, 900},
                 {"com.ibm.ejs.sm.adminServer.bootstrapPort=0\n", 1234, 1234},
                 {"", 0, 900}};
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.admin);
        std::string w = world.folder() + "/p" + std::to_string(i++);
        fs::create_directories(w);
        if (*c.admin) write(w + "/bin/admin.config", c.admin);
        ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", c.namingPort, "4.0.7");
        EXPECT_EQ(c.expected, services.getAdminServerBootstrapPort());
        // The port survives the tree's removal, so the second call reads no file.
        fs::remove_all(w);
        EXPECT_EQ(c.expected, services.getAdminServerBootstrapPort());
    }
}

TEST_F(ZEVWASConfigServicesTest, TheSimulatedAdminConfigGivesTheBootstrapPortAndServerFile) {
    std::string w = std::string(ZEV_SIM_DIR) + "/was/was40";
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    // The simulated tree's admin.config gives 2809, and the server security file is the tree's own
    // properties/sas.server.props.
    EXPECT_EQ(2809, services.getAdminServerBootstrapPort());
    EXPECT_EQ(w + "/properties/sas.server.props", services.findSasServerPropsFileName().data());
}

TEST_F(ZEVWASConfigServicesTest, SecurityFileLookups) {
    std::string one = classicTree("one", "4.0.7", "com.ibm.CORBA.ConfigURL=file:/etc/one.props\n");
    std::string three = classicTree("three", "4.0.7", "com.ibm.CORBA.ConfigURL=file:///etc/three.props\n");
    std::string soap = classicTree("soap", "3.5.7", "com.ibm.CORBA.ConfigURL=http://x/props\n");
    ZEVWAS4ConfigServices urlOne(one.c_str(), "/opt/i", "", "", 0, "4.0.7");
    ZEVWAS4ConfigServices urlThree(three.c_str(), "/opt/i", "", "", 0, "4.0.7");
    ZEVWAS35ConfigServices other(soap.c_str(), "/opt/i", "", "", 0, "3.5.7");
    ZEVWAS5ConfigServices v5(one.c_str(), "/opt/i", "", "", 0, "6.1.0.0");
    EXPECT_STREQ("/etc/one.props", urlOne.findSasServerPropsFileName().data());
    EXPECT_STREQ("/etc/three.props", urlThree.findSasServerPropsFileName().data());
    EXPECT_EQ(soap + "/properties/sas.server.props", other.findSasServerPropsFileName().data());
    // Version 5 services give no server file name from the tree, though the tree holds one, but
    // they still find the client file under its properties.
    EXPECT_STREQ("", v5.findSasServerPropsFileName().data());
    EXPECT_EQ(one + "/properties/sas.client.props", v5.findSasClientPropsFileName().data());

    // Names from the parameters win once they are set: the server name for the version 5 services,
    // and the client name for the 4.0 ones.
    world.parms().setSasServerProps("/param/server.props");
    world.parms().setSasClientProps("/param/client.props");
    EXPECT_STREQ("/param/server.props", v5.findSasServerPropsFileName().data());
    EXPECT_STREQ("/param/client.props", urlOne.findSasClientPropsFileName().data());
}

TEST_F(ZEVWASConfigServicesTest, TheInstancePathHoldsTheDefaultSecurityFiles) {
    // An instance root set before the services are made moves both default security files under
    // the instance's properties folder.
    world.parms().setWASInstanceRoot("/inst/one");
    ZEVWAS4ConfigServices services("/opt/was", "/opt/i", "", "", 0, "4.0.7");
    EXPECT_STREQ("/inst/one/properties/sas.server.props", services.findSasServerPropsFileName().data());
    EXPECT_STREQ("/inst/one/properties/sas.client.props", services.findSasClientPropsFileName().data());
}

// Each services object keeps the instance it was made for; a later one (a second agent, or the
// next test, in one process) reads the parameters it is made under.
TEST_F(ZEVWASConfigServicesTest, EachServicesObjectKeepsItsInstancePath) {
    world.parms().setWASInstanceRoot("/inst/one");
    ZEVWAS4ConfigServices first("/opt/was", "/opt/i", "", "", 0, "4.0.7");
    world.parms().setWASInstanceRoot("/inst/two");
    ZEVWAS4ConfigServices second("/opt/was", "/opt/i", "", "", 0, "4.0.7");
    EXPECT_STREQ("/inst/one", first.getWASInstancePath());
    EXPECT_STREQ("/inst/one/properties/sas.server.props", first.findSasServerPropsFileName().data());
    EXPECT_STREQ("/inst/two", second.getWASInstancePath());
    EXPECT_STREQ("/inst/two/properties/sas.server.props", second.findSasServerPropsFileName().data());
}

TEST_F(ZEVWASConfigServicesTest, TheLoginFileMergesTheServersLoginAndStaysPrivate) {
    std::string trace = world.folder() + "/trace.txt";
    // Tracing goes to a file in the world's folder, so the check at the end can search it for the
    // password.
    setenv("ZEV_TRACE_FILE", trace.c_str(), 1);
    std::string w = classicTree("sec", "4.0.7", "x=1\n");
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    ZEVReturnCode rc;
    int enabled = -1;
    std::unique_ptr<ZEVFile> file(services.createPropertiesFile(rc, enabled, ZEVFile::CloseWhenWritten,
                                                                nullptr, nullptr, ZEVFile::DeleteFile));
    ASSERT_TRUE(file);
    EXPECT_EQ(0u, static_cast<unsigned>(rc));
    // Security is on in the server file, so enabled is 1.
    EXPECT_EQ(1, enabled);
    std::string path = file->getFileName();
    std::string text = read(path);
    // The user, password and principal come from the server file, the client's prompt source
    // becomes properties, and the client's timeout is kept.
    for (const char* line : {"com.ibm.CORBA.loginUserid=admin", "com.ibm.CORBA.loginPassword=fixture-pw",
                             "com.ibm.CORBA.loginSource=properties", "com.ibm.CORBA.principalName=cell/admin",
                             "com.ibm.CORBA.loginTimeout=300"})
        EXPECT_NE(std::string::npos, text.find(line)) << line;
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // Only the owner may read or write the file holding the password.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    file.reset();
    // DeleteFile removes the file when the ZEVFile is destroyed.
    EXPECT_FALSE(fs::exists(path));
    unsetenv("ZEV_TRACE_FILE");
    // Whatever was traced, the password is not in it.
    EXPECT_EQ(std::string::npos, read(trace).find("fixture-pw"));
}

TEST_F(ZEVWASConfigServicesTest, SecurityOffCopiesTheClientFileUnchanged) {
    std::string w = classicTree("off", "4.0.7", "x=1\n", "FALSE");
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    ZEVReturnCode rc;
    int enabled = -1;
    std::unique_ptr<ZEVFile> file(services.createPropertiesFile(rc, enabled, ZEVFile::CloseWhenWritten,
                                                                nullptr, nullptr, ZEVFile::DeleteFile));
    ASSERT_TRUE(file);
    // A securityEnabled of FALSE gives 0, and the client file is copied byte for byte with its
    // prompt source left as it is.
    EXPECT_EQ(0, enabled);
    EXPECT_EQ("com.ibm.CORBA.loginSource=prompt\ncom.ibm.CORBA.loginTimeout=300\n",
              read(file->getFileName()));
}

TEST_F(ZEVWASConfigServicesTest, TheKeptLoginFileIsNewPrivateAndNeverALink) {
    std::string w = classicTree("kept", "3.5.7", "x=1\n");
    ZEVWAS35ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "3.5.7");
    std::string logs = world.folder() + "/logs/";
    fs::create_directories(logs);
    ZEVReturnCode rc;
    int enabled = -1;
    // KeepFile with a folder and a name puts the file at exactly logs/zevclient.sas.props and
    // leaves it in place after the ZEVFile is gone.
    std::unique_ptr<ZEVFile> file(services.createPropertiesFile(
        rc, enabled, ZEVFile::CloseWhenWritten, logs.c_str(), "zevclient.sas.props", ZEVFile::KeepFile));
    ASSERT_TRUE(file);
    std::string path = logs + "zevclient.sas.props";
    EXPECT_EQ(path, file->getFileName());
    file.reset();
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 0777);
    EXPECT_NE(std::string::npos, read(path).find("loginPassword=fixture-pw"));

    fs::remove(path);
    std::string target = world.folder() + "/target";
    // A symbolic link now stands where the file goes, pointing to a path that does not exist.
    ASSERT_EQ(0, ::symlink(target.c_str(), path.c_str()));
    file.reset(services.createPropertiesFile(rc, enabled, ZEVFile::CloseWhenWritten, logs.c_str(),
                                             "zevclient.sas.props", ZEVFile::KeepFile));
    // Creation refuses to go through the link: it gives null and a bad code, and no file is made
    // at the link's target.
    EXPECT_FALSE(file);
    EXPECT_TRUE(rc.bad());
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(ZEVWASConfigServicesTest, NoServerFileGivesNullAndLeavesTheCode) {
    // Version 5 services with no server file name give null, leave the code not bad, and leave
    // enabled untouched at -1.
    ZEVWAS5ConfigServices services("/opt/was", "/opt/i", "", "", 0, "6.1.0.0");
    ZEVReturnCode rc;
    int enabled = -1;
    EXPECT_EQ(nullptr, services.createPropertiesFile(rc, enabled, ZEVFile::CloseWhenWritten, nullptr,
                                                     nullptr, ZEVFile::DeleteFile));
    EXPECT_FALSE(rc.bad());
    EXPECT_EQ(-1, enabled);
}

TEST_F(ZEVWASConfigServicesTest, AMissingClientFileGivesItsCode) {
    std::string w = classicTree("noclient", "4.0.7", "x=1\n");
    // Without the client file, creation fails with a bad code.
    fs::remove(w + "/properties/sas.client.props");
    ZEVWAS4ConfigServices services(w.c_str(), "/opt/i", "", "", 0, "4.0.7");
    ZEVReturnCode rc;
    int enabled = -1;
    EXPECT_EQ(nullptr, services.createPropertiesFile(rc, enabled, ZEVFile::CloseWhenWritten, nullptr,
                                                     nullptr, ZEVFile::DeleteFile));
    EXPECT_TRUE(rc.bad());
}

TEST_F(ZEVWASConfigServicesTest, WithoutAJVMTheJavaVersionIsTheStoredText) {
    ZEVWAS5ConfigServices services("/opt/was", "/opt/i", "", "", 0, "6.1.0.0");
    // Without an environment the stored text comes back; none was stored, so it is empty.
    EXPECT_STREQ("", services.getJavaVersion(nullptr).data());
}

TEST_F(ZEVWASConfigServicesTest, RegisteredWithTheCollectorsSeam) {
    // After registration, the ZEVEPMConfigServices statics for the version and the factory answer
    // with these services.
    ZEVWASConfigServices::registerServices();
    std::string w = std::string(ZEV_SIM_DIR) + "/was/was61";
    EXPECT_STREQ("6.1.0.0", ZEVEPMConfigServices::getFullWASVersionStatic(w.c_str()).data());
    std::unique_ptr<ZEVEPMConfigServices> services(
        ZEVEPMConfigServices::createWASConfigServices(w.c_str(), "/opt/i", "", "", 0));
    ASSERT_TRUE(services);
    EXPECT_STREQ("6.1.0.0", services->getFullWASVersion());
    ZEVEPMConfigServices::registerServices(nullptr, nullptr);
}

}  // namespace
