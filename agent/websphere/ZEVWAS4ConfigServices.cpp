#include "agent/websphere/ZEVWAS4ConfigServices.h"

#include "agent/runtime/ZEVStringMask.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWCollection.h"

#include <strings.h>

#include <cstring>
#include <memory>

ZEV_TRACE_UNIT("ZEVCWSCS");

namespace {
const char* const ArgumentsKey = "AdditionalCommandLineArgs ";
const char* const BootClassPathKey = "BootClasspathPrepend ";
const char* const VerboseGCKey = "VerboseGC ";

// A value longer than two characters without its enclosing braces, else as it is.
std::string withoutBraces(const std::string& value) {
    if (value.size() > 2 && value.front() == '{' && value.back() == '}')
        return value.substr(1, value.size() - 2);
    return value == "{}" ? std::string() : value;
}
}  // namespace

int ZEVWAS4ConfigServices::getWSCPCommandValue(const char* text, const char* key, RWCString& value) {
    const char* at = text && key ? std::strstr(text, key) : nullptr;
    if (!at) return 0;
    at += std::strlen(key);
    while (*at == ' ') ++at;
    if (!*at) return 0;
    int depth = 1;
    const char* start = at;
    for (; *at; ++at) {
        if (*at == '{') ++depth;
        if (*at == '}' && --depth == 0) break;
    }
    value.append(start, static_cast<std::size_t>(at - start));
    return 1;
}

RWCString ZEVWAS4ConfigServices::getStartupParmsWSCPCommand(const char* node, const char* server) {
    return RWCString("ApplicationServer show {/Node:") + node + "/ApplicationServer:" + server +
           "/} -attribute { JVMConfig }";
}

RWCString ZEVWAS4ConfigServices::setProfilerParmsWSCPCommand(const char* node, const char* server,
                                                             const char* current, int enable,
                                                             int verboseGC, ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVWAS4ConfigServices::setProfilerParmsWSCPCommand", ZEV_PUBLIC);
    const char* text = current ? current : "";
    int argumentsAbsent = 0, leaveBootClassPath = 0, leaveVerboseGC = 0;
    RWCString arguments, other, bootClassPath, bootLibraryPath;
    if (!std::strstr(text, "JVMConfig") || !getWSCPCommandValue(text, ArgumentsKey, arguments)) {
        // Without the server's current options a modify would replace them by the agent's.
        ZEV_TRACE_DETAIL("No JVMConfig arguments in the show output:\n%s", text);
        rc = ZEVReturnCode::UnexpectedOutputReceivedWSCP;
        ZEV_RETURN(RWCString());
    }
    if (arguments != "{}") {
        extractCommandLineArgs(withoutBraces(arguments.stdString()).c_str(), other, bootClassPath, bootLibraryPath, enable);
    } else if (!enable) {
        argumentsAbsent = 1;
    }

    RWCString control, jars, agentLib, wasLib;
    getSetupProfilerData(control, jars, agentLib, wasLib, enable);
    RWCString attribute;
    if (getWSCPCommandValue(text, BootClassPathKey, attribute)) {
        std::string value = withoutBraces(attribute.stdString());
        if (attribute == "{}" || value.empty()) {
            if (!enable && bootClassPath.length() == 0) leaveBootClassPath = 1;
        } else {
            // The attribute's entries follow those moved out of the arguments, joined with
            // ":" (set side by side they would fuse two paths into one).
            if (bootClassPath.length() > 0) bootClassPath += ":";
            bootClassPath += value.c_str();
            if (enable && bootClassPath.compareTo(jars, RWCString::ignoreCase) == 0) leaveBootClassPath = 1;
        }
    }
    RWCString verbose;
    if (getWSCPCommandValue(text, VerboseGCKey, verbose))
        leaveVerboseGC = verbose.compareTo(verboseGC == 1 ? "true" : "false", RWCString::ignoreCase) == 0;
    if (!enable && argumentsAbsent && leaveBootClassPath && leaveVerboseGC) {
        rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
        ZEV_RETURN(RWCString());
    }

    RWCString command = RWCString("ApplicationServer modify {/Node:") + node + "/ApplicationServer:" +
                        server + "/} -attribute { { JVMConfig { {" + ArgumentsKey + "{";
    setNewCommandLineArgs(command, other, control, bootLibraryPath, agentLib, wasLib, enable);
    command += "} }";
    if (!leaveBootClassPath) {
        RWCString prefix = RWCString(" {") + BootClassPathKey + "{";
        if (!setNewXbootclasspath(command, prefix, jars, bootClassPath, enable)) command += prefix;
        command += "} }";
    }
    if (!leaveVerboseGC) command += RWCString(" {") + VerboseGCKey + (verboseGC == 1 ? "true}" : "false}");
    command += " } } }";
    ZEV_RETURN(command);
}

std::vector<std::string> ZEVWAS4ConfigServices::listWords(const char* output) {
    std::vector<std::string> words;
    const char* at = output ? output : "";
    while (*at) {
        while (*at == ' ' || *at == '\r' || *at == '\n') ++at;
        if (!*at) break;
        const char* start = at;
        const char* end;
        if (*at == '{') {
            end = std::strchr(at, '}');
            if (!end) break;
            ++end;
        } else {
            end = at + std::strcspn(at, " \r\n");
            if (!*end) break;
        }
        words.emplace_back(start, static_cast<std::size_t>(end - start));
        at = end;
    }
    return words;
}

ZEVReturnCode ZEVWAS4ConfigServices::restartApplications(const char* masks, const char*, const char*,
                                                         RWCollection* restarted) {
    ZEV_ENTRY("ZEVWAS4ConfigServices::restartApplications", ZEV_PUBLIC);
    std::vector<std::unique_ptr<ZEVStringMask>> maskList;
    std::string all(masks ? masks : "");
    for (std::size_t at = all.find_first_not_of(','); at != std::string::npos;) {
        std::size_t end = all.find(',', at);
        maskList.emplace_back(new ZEVStringMask(all.substr(at, end - at).c_str(), ZEVStringMask::CaseSensitive));
        at = end == std::string::npos ? end : all.find_first_not_of(',', end);
    }
    RWCString list;
    ZEVReturnCode rc = runScript("EnterpriseApp list", &list);
    if (rc.bad()) ZEV_RETURN(rc);
    std::vector<std::string> words = listWords(list.data());
    if (words.empty()) ZEV_RETURN(rc);
    RWCString commands;
    for (const std::string& word : words) {
        std::string name = word;
        if (name.compare(0, 15, "/EnterpriseApp:") == 0) {
            name = name.substr(15);
            if (!name.empty() && name.back() == '/') name.pop_back();
        }
        for (const auto& mask : maskList) {
            if (*mask == name.c_str()) {
                commands += RWCString("EnterpriseApp stop ") + word.c_str() + "\n";
                commands += RWCString("EnterpriseApp start ") + word.c_str() + "\n";
                if (restarted) restarted->insert(new RWCollectableString(name.c_str()));
                break;
            }
        }
    }
    ZEV_RETURN(runScript(commands, nullptr));
}
