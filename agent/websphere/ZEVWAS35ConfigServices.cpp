/*
 * Builds the wscp command texts that read and rewrite a WebSphere 3.5 server's JVM command line.
 * getStartupParmsWSCPCommand asks for the CommandLineArgs attribute. setProfilerParmsWSCPCommand
 * parses text carrying that attribute, splits the arguments with the inherited
 * extractCommandLineArgs, and composes a modify command from setNewXbootclasspath,
 * setNewCommandLineArgs and the agent's data from getSetupProfilerData. When nothing needs
 * changing or the attribute is missing, it returns an empty string and reports why in rc.
 */
#include "agent/websphere/ZEVWAS35ConfigServices.h"
#include "agent/runtime/ZEVJavaProperty.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCWSCS");

RWCString ZEVWAS35ConfigServices::getStartupParmsWSCPCommand(const char* node, const char* server) {
    return RWCString("ApplicationServer show {/Node:") + node + "/ApplicationServer:" + server +
           "/} -attribute { CommandLineArgs }";
}

RWCString ZEVWAS35ConfigServices::setProfilerParmsWSCPCommand(const char* node, const char* server,
                                                              const char* current, int enable,
                                                              int verboseGC, ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVWAS35ConfigServices::setProfilerParmsWSCPCommand", ZEV_PUBLIC);
    RWCString text(current ? current : "");
    RWCString other, bootClassPath, bootLibraryPath;
    const char* key = "CommandLineArgs ";
    std::size_t at = text.index(key);
    bool found = at != RW_NPOS;
    bool empty = true;
    if (found) {
        std::string rest = text.stdString().substr(at + std::char_traits<char>::length(key));
        // Spaces and opening braces are skipped, so "CommandLineArgs {{-Xmx256m}}" leaves
        // "-Xmx256m}}" and the text before the first "}" is parsed; "{}" leaves empty set.
        rest.erase(0, rest.find_first_not_of(" {") == std::string::npos ? rest.size()
                                                                       : rest.find_first_not_of(" {"));
        if (!rest.empty() && rest[0] != '}') {
            empty = false;
            extractCommandLineArgs(rest.substr(0, rest.find('}')).c_str(), other, bootClassPath,
                                   bootLibraryPath, enable);
        }
    }
    // This check runs before the missing-attribute case, so a disable without verbose GC reports
    // the settings as already set even when the output lacks CommandLineArgs.
    if (empty && !enable && !verboseGC) {
        rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
        ZEV_RETURN(RWCString());
    }
    if (!found) {
        // Without the server's current options a modify would replace them by the agent's.
        ZEV_TRACE_DETAIL("No CommandLineArgs in the show output:\n%s", ZEVJavaProperty::traceableText(text.data()).data());
        rc = ZEVReturnCode::UnexpectedOutputReceivedWSCP;
        ZEV_RETURN(RWCString());
    }
    RWCString control, jars, agentLib, wasLib;
    getSetupProfilerData(control, jars, agentLib, wasLib, enable);
    RWCString command = RWCString("ApplicationServer modify {/Node:") + node + "/ApplicationServer:" +
                        server + "/} -attribute { {CommandLineArgs {";
    if (setNewXbootclasspath(command, "-Xbootclasspath/p:", jars, bootClassPath, enable)) command += " ";
    // Only the value 1 adds the flag.
    if (verboseGC == 1) command += "-verbosegc ";
    setNewCommandLineArgs(command, other, control, bootLibraryPath, agentLib, wasLib, enable);
    // Closes the three braces that the modify prefix opened.
    command += "} } }";
    ZEV_RETURN(command);
}
