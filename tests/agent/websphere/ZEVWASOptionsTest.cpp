// The rewrite of a server's JVM option string: the agent's options replace themselves on a
// second set-up and vanish when the set-up is off; everything foreign stays, in order.
#include "PmiTestWorld.h"

#include "agent/websphere/ZEVWAS35ConfigServices.h"

#include <gtest/gtest.h>

namespace {

// A 3.5 configuration object with fixed install, agent and agent-bin paths; the expected strings
// below follow from these, for example every agent jar under /opt/i/classes and the agent library
// under /opt/i/sol273.
class OptionServices : public ZEVWAS35ConfigServices {
public:
    OptionServices(const char* parmFile, const char* javaVersion)
        : ZEVWAS35ConfigServices("/opt/was", "/opt/i", "/opt/i/bin", parmFile, 0, "3.5.7") {
        // The stored Java version goes into the name of the first agent jar: "1.4.2" gives
        // zevscl.1.4.2.jar.
        storeJavaVersion(javaVersion);
        // Only the file name is given; the control option expands it under /opt/i/config, as in
        // Ctl.
        setUserControlFile("ctl.xml");
    }
    // The 3.5 shape of a rewritten option string: boot class path, a blank, the rest.
    std::string rewrite(const char* options, int enable) {
        RWCString other, bootClassPath, bootLibraryPath, control, jars, agentLib, wasLib, command;
        // Splits the incoming options into the foreign rest, the boot class path entries and the
        // boot library path entries.
        extractCommandLineArgs(options, other, bootClassPath, bootLibraryPath, 0);
        // With enable 0 the control and jar outputs are left as they were, as the second test
        // shows.
        getSetupProfilerData(control, jars, agentLib, wasLib, enable);
        // The nonzero result, meaning a boot class path option was written, is what decides the
        // separating blank below.
        int written = setNewXbootclasspath(command, "-Xbootclasspath/p:", jars, bootClassPath, enable);
        RWCString rest;
        if (setNewCommandLineArgs(rest, other, control, bootLibraryPath, agentLib, wasLib, enable)) {
            // A blank only joins two non-empty parts. In the "off" case no boot class path is
            // written, so "-Xmx256m" comes out with no leading blank.
            if (written) command += " ";
            command += rest;
        }
        return command.data();
    }
};

const std::string Jars = "/opt/i/classes/zevscl.1.4.2.jar:/opt/i/classes/zevwa.jar";
const std::string Ctl = "-Dcom.telvor.zev.instrument.user_control_file=/opt/i/config/ctl.xml";
const std::string Parms = "-Dcom.telvor.zev.instrument.agent_parms=/opt/i/zev.xml";
// The complete "on" result for the options "-Xmx256m": the boot class path first, then the agent's
// two properties, then the foreign options in their order.
const std::string SetUpText = "-Xbootclasspath/p:" + Jars + " " + Ctl + " " + Parms + " -Xmx256m";

// With no parameter file the agent_parms option is absent but its separating blank stays, hence
// the two blanks in that case; a foreign boot class entry is kept after the agent's jars, and an
// old agent jar in it is dropped.
TEST(ZEVWASOptionsTest, RewritesOfAServersOptions) {
    PmiTestWorld world;
    struct Case {
        const char* name;
        std::string options;
        int enable;
        const char* parmFile;
        std::string expected;
    } cases[] = {
        {"on", "-Xmx256m", 1, "/opt/i/zev.xml", SetUpText},
        {"on twice", SetUpText, 1, "/opt/i/zev.xml", SetUpText},
        {"off", SetUpText, 0, "/opt/i/zev.xml", "-Xmx256m"},
        {"off on nothing", "", 0, "/opt/i/zev.xml", ""},
        {"no parameter file", "-Xmx256m", 1, "", "-Xbootclasspath/p:" + Jars + " " + Ctl + "  -Xmx256m"},
        {"foreign boot class path, on", "-Xbootclasspath/p:/a/x.jar:/opt/i/classes/zevwa.jar", 1,
         "", "-Xbootclasspath/p:" + Jars + ":/a/x.jar " + Ctl + " "},
        {"foreign boot class path, off", "-Xbootclasspath/p:/a/x.jar:/opt/i/classes/zevwa.jar", 0,
         "", "-Xbootclasspath/p:/a/x.jar"},
        {"WebSphere's bin entry is the agent's", "-Xbootclasspath/p:/OPT/WAS/bin/x.jar -Xms8m", 0,
         "", "-Xms8m"},
        {"boot library path, off", "-Dsun.boot.library.path=/usr/lib:/opt/i/sol273/zv/lib/", 0, "",
         "-Dsun.boot.library.path=/usr/lib"},
        {"boot library path, on", "-Dsun.boot.library.path=/usr/lib:/opt/i/sol273/zv/lib/", 1, "",
         "-Xbootclasspath/p:" + Jars + " " + Ctl + "  -Dsun.boot.library.path=/usr/lib"},
        {"nothing foreign in the library path", "-Dsun.boot.library.path=/opt/was/java/jre/lib/sparc -X1",
         0, "", "-X1"},
        {"old options of any case", "-XRUNZEVPROF:opts -verbose:gc -VERBOSEGC "
         "-Dcom.telvor.zev.instrument.control_file=c -X2", 0, "", "-X2"},
        {"an option inside a word is foreign", "{-verbosegc} -X3", 0, "", "{-verbosegc} -X3"},
        {"runs of blanks", "  -X4    -X5 ", 0, "", "-X4 -X5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object per case, so no set-up data from one case carries into the next.
        OptionServices services(c.parmFile, "1.4.2");
        EXPECT_EQ(c.expected, services.rewrite(c.options.c_str(), c.enable));
    }
}

TEST(ZEVWASOptionsTest, TheJarNameCarriesNoPathSeparators) {
    PmiTestWorld world;
    // The ';' and ':' in this version would split a path list, so the jar name carries '_' in
    // their place.
    OptionServices services("", "1.4.2;build:x");
    RWCString control, jars, agentLib, wasLib;
    services.getSetupProfilerData(control, jars, agentLib, wasLib, 1);
    EXPECT_STREQ("/opt/i/classes/zevscl.1.4.2_build_x.jar:/opt/i/classes/zevwa.jar", jars.data());
    EXPECT_STREQ("/opt/i/config/ctl.xml", control.data());
    EXPECT_STREQ("/opt/i/sol273/zv/lib/", agentLib.data());
    EXPECT_STREQ("/opt/was/java/jre/lib/sparc", wasLib.data());

    // Seeded values show that a disabled call writes neither the control file nor the jar list.
    RWCString offControl("kept"), offJars("kept");
    services.getSetupProfilerData(offControl, offJars, agentLib, wasLib, 0);
    EXPECT_STREQ("kept", offControl.data());
    EXPECT_STREQ("kept", offJars.data());
}

}  // namespace
