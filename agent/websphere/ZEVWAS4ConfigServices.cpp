/*
 * Builds the wscp command texts that read and rewrite a WebSphere 4 server's JVMConfig, and
 * restarts enterprise applications whose names match masks. getWSCPCommandValue pulls one
 * attribute's value out of show output, and every parser here builds on it.
 * setProfilerParmsWSCPCommand edits a server's additional arguments, boot class path prepend and
 * VerboseGC with the inherited helpers. setCloneProfilerParmsWSCPCommand judges a clone by its
 * generated command line and edits BootClasspathPrepend and SystemProperties through the add and
 * remove helpers. The builders return an empty string with rc set when the output lacks JVMConfig,
 * or in some cases when no change is needed or allowed.
 */
#include "agent/websphere/ZEVWAS4ConfigServices.h"
#include "agent/runtime/ZEVJavaProperty.h"

#include "agent/runtime/ZEVStringMask.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCollectableString.h"
#include "platform/rw/RWCollection.h"

#include <strings.h>

#include <cstring>
#include <memory>

ZEV_TRACE_UNIT("ZEVCWSCS");

namespace {
// These are attribute names as they appear in show output; the trailing space makes a search match
// the name followed by its value, not a longer name that starts with it.
const char* const ArgumentsKey = "AdditionalCommandLineArgs ";
const char* const BootClassPathKey = "BootClasspathPrepend ";
const char* const VerboseGCKey = "VerboseGC ";
const char* const SystemPropertiesKey = "SystemProperties ";
const char* const GeneratedKey = "GeneratedCommandLineArgs";
const char* const ControlProperty = "com.telvor.zev.instrument.user_control_file";
// Only removeSystemPropertiesSetup looks for this name; nothing here writes it.
const char* const OldControlProperty = "com.telvor.zev.instrument.control_file";
const char* const ParmsProperty = "com.telvor.zev.instrument.agent_parms";

// A value longer than two characters without its enclosing braces, else as it is.
std::string withoutBraces(const std::string& value) {
    // "{a b}" gives "a b", "{}" gives an empty string, and "abc" stays "abc".
    if (value.size() > 2 && value.front() == '{' && value.back() == '}')
        return value.substr(1, value.size() - 2);
    return value == "{}" ? std::string() : value;
}

// An empty part is found in any text, since strstr matches it at the start.
bool contains(const RWCString& text, const char* part) { return std::strstr(text.data(), part) != nullptr; }

// The inner text of a value longer than two characters with "{" first and "}" last; empty
// for any other value.
RWCString innerText(const RWCString& value) {
    // Unlike withoutBraces, this turns an unbraced "abc" into an empty string.
    if (value.length() > 2 && value[0] == '{' && value[value.length() - 1] == '}')
        return RWCString(value.data() + 1, value.length() - 2);
    return RWCString();
}

// The value of an attribute of a clone's show output; "{}" when it is not there.
RWCString cloneValue(const char* text, const char* key, bool strip) {
    RWCString value;
    if (!ZEVWAS4ConfigServices::getWSCPCommandValue(text, key, value)) return RWCString("{}");
    return strip ? RWCString(value.strip(RWCString::both)) : value;
}
}  // namespace

// Finds the first occurrence of key, skips spaces, and takes the text up to the brace that closes
// the enclosing group; depth starts at 1 because the attribute sits inside braces. For "{VerboseGC
// false} ..." with key "VerboseGC " the value is "false"; for "{BootClasspathPrepend {a:b}}" it is
// "{a:b}", with its braces kept. Returns 0 for a null text or key, an absent key or nothing after
// it; without a closing brace the value runs to the end of the text.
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
    // The value is appended rather than assigned, so callers pass an empty value.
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
    // Both JVMConfig and its AdditionalCommandLineArgs must be present; a null current counts as
    // empty text and fails here.
    if (!std::strstr(text, "JVMConfig") || !getWSCPCommandValue(text, ArgumentsKey, arguments)) {
        // Without the server's current options a modify would replace them by the agent's.
        ZEV_TRACE_DETAIL("No JVMConfig arguments in the show output:\n%s", ZEVJavaProperty::traceableText(text).data());
        rc = ZEVReturnCode::UnexpectedOutputReceivedWSCP;
        ZEV_RETURN(RWCString());
    }
    // "{}" stands for no arguments: nothing is extracted, and when disabling it counts toward the
    // already-set case.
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
        // An empty prepend needs no edit when disabling and the arguments held no boot class path
        // either.
        if (attribute == "{}" || value.empty()) {
            if (!enable && bootClassPath.length() == 0) leaveBootClassPath = 1;
        } else {
            // The attribute's entries follow those moved out of the arguments, joined with
            // ":" (set side by side they would fuse two paths into one).
            if (bootClassPath.length() > 0) bootClassPath += ":";
            bootClassPath += value.c_str();
            // When enabling, a combined path equal to the agent's jars, ignoring case, is left as
            // it is.
            if (enable && bootClassPath.compareTo(jars, RWCString::ignoreCase) == 0) leaveBootClassPath = 1;
        }
    }
    RWCString verbose;
    // VerboseGC is left alone when it already matches the request; any value other than 1 requests
    // false.
    if (getWSCPCommandValue(text, VerboseGCKey, verbose))
        leaveVerboseGC = verbose.compareTo(verboseGC == 1 ? "true" : "false", RWCString::ignoreCase) == 0;
    // Only a disable can end here with nothing to do; an enable always builds a command.
    if (!enable && argumentsAbsent && leaveBootClassPath && leaveVerboseGC) {
        rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
        ZEV_RETURN(RWCString());
    }

    // This prefix opens five braces: the "} }" after the arguments closes two, and the final " } }
    // }" closes the other three.
    RWCString command = RWCString("ApplicationServer modify {/Node:") + node + "/ApplicationServer:" +
                        server + "/} -attribute { { JVMConfig { {" + ArgumentsKey + "{";
    setNewCommandLineArgs(command, other, control, bootLibraryPath, agentLib, wasLib, enable);
    command += "} }";
    if (!leaveBootClassPath) {
        RWCString prefix = RWCString(" {") + BootClassPathKey + "{";
        // The "} }" below closes the prefix's two braces, so the prefix is added here when
        // setNewXbootclasspath returns false.
        if (!setNewXbootclasspath(command, prefix, jars, bootClassPath, enable)) command += prefix;
        command += "} }";
    }
    if (!leaveVerboseGC) command += RWCString(" {") + VerboseGCKey + (verboseGC == 1 ? "true}" : "false}");
    command += " } } }";
    ZEV_RETURN(command);
}

// Splits show output into words on spaces, CR and LF. A word starting with "{" runs through the
// first "}", so "{/EnterpriseApp:Pet Store/}" stays one word. A "{" with no "}" ends the list.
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
    // Masks are separated by commas and empty pieces are skipped, so "A*,,B" gives two masks.
    for (std::size_t at = all.find_first_not_of(','); at != std::string::npos;) {
        std::size_t end = all.find(',', at);
        maskList.emplace_back(new ZEVStringMask(all.substr(at, end - at).c_str(), ZEVStringMask::CaseSensitive));
        at = end == std::string::npos ? end : all.find_first_not_of(',', end);
    }
    RWCString list;
    ZEVReturnCode rc = runScript("EnterpriseApp list", &list);
    if (rc.bad()) ZEV_RETURN(rc);
    std::vector<std::string> words = listWords(list.data());
    // With no applications, the list command's rc is returned and no script runs.
    if (words.empty()) ZEV_RETURN(rc);
    RWCString commands;
    for (const std::string& word : words) {
        std::string name = word;
        // "/EnterpriseApp:Shop/" is matched as "Shop"; other words are matched as they are.
        if (name.compare(0, 15, "/EnterpriseApp:") == 0) {
            name = name.substr(15);
            if (!name.empty() && name.back() == '/') name.pop_back();
        }
        for (const auto& mask : maskList) {
            // The first matching mask decides. The stop and start lines use the full word and go
            // into one script, which runs once after the loop; restarted receives the short name.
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

RWCString ZEVWAS4ConfigServices::getBootClassPathPrependConfig(const RWCString& current,
                                                               const RWCString& jarList) {
    // If current already holds the jars, it is returned unchanged; "{}" gives the jars alone.
    // Otherwise the jars go first, so "a.jar" with "z.jar" gives "z.jar:a.jar".
    if (contains(current, jarList.data())) return current;
    if (contains(current, "{}")) return jarList;
    return jarList + ":" + current;
}

RWCString ZEVWAS4ConfigServices::getSystemPropertiesSetup(const RWCString& current,
                                                          const RWCString& controlFile,
                                                          const RWCString& parmFile) {
    RWCString result;
    // Existing groups are kept. Each agent property is added unless both its name and its path
    // occur anywhere in current, so "{}" yields two new groups, each led by a space.
    if (!contains(current, "{}")) result = innerText(current);
    if (!(contains(current, ControlProperty) && contains(current, controlFile.data())))
        result += RWCString(" {") + ControlProperty + " " + controlFile + "}";
    if (!(contains(current, ParmsProperty) && contains(current, parmFile.data())))
        result += RWCString(" {") + ParmsProperty + " " + parmFile + "}";
    return result;
}

RWCString ZEVWAS4ConfigServices::removeBootClassPathPrependConfig(const RWCString& current) {
    RWCString result;
    if (contains(current, "{}")) return result;
    std::string all(current.data());
    // Entries are split on ":" and blanks and rejoined with ":", so "a.jar:zevwa.jar b.jar" gives
    // "a.jar:b.jar"; the agent's names are matched ignoring case.
    for (std::size_t at = all.find_first_not_of(": "); at != std::string::npos;) {
        std::size_t end = all.find_first_of(": ", at);
        std::string entry = all.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? end : all.find_first_not_of(": ", end);
        if (::strcasestr(entry.c_str(), "zevscl.") || ::strcasestr(entry.c_str(), "zevwa.jar")) continue;
        if (result.length() > 0) result += ":";
        result += entry.c_str();
    }
    return result;
}

RWCString ZEVWAS4ConfigServices::removeSystemPropertiesSetup(const RWCString& current) {
    RWCString result;
    if (contains(current, "{}")) return result;
    RWCString inner = innerText(current);
    const char* at = inner.data();
    // Walks the "{...}" groups of the inner text, ending each group at its first "}". Groups
    // naming none of the three agent properties are kept, joined with spaces.
    for (;;) {
        const char* open = std::strchr(at, '{');
        const char* close = open ? std::strchr(open, '}') : nullptr;
        if (!close || close == open + 1) break;
        RWCString group(open, static_cast<std::size_t>(close - open + 1));
        at = close;
        if (contains(group, ControlProperty) || contains(group, OldControlProperty) ||
            contains(group, ParmsProperty))
            continue;
        if (result.length() > 0) result += " ";
        result += group;
    }
    return RWCString(result.strip(RWCString::both));
}

RWCString ZEVWAS4ConfigServices::setCloneProfilerParmsWSCPCommand(const char* node, const char* server,
                                                                  const char* current, int enable,
                                                                  int verboseGC, ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVWAS4ConfigServices::setCloneProfilerParmsWSCPCommand", ZEV_PUBLIC);
    const char* text = current ? current : "";
    if (!std::strstr(text, "JVMConfig")) {
        // Without the clone's current settings every judgement below would be made on nothing.
        ZEV_TRACE_DETAIL("No JVMConfig in the show output:\n%s", ZEVJavaProperty::traceableText(text).data());
        rc = ZEVReturnCode::UnexpectedOutputReceivedWSCP;
        ZEV_RETURN(RWCString());
    }
    RWCString arguments = cloneValue(text, ArgumentsKey, false);
    RWCString properties = cloneValue(text, SystemPropertiesKey, true);
    RWCString generated = cloneValue(text, GeneratedKey, false);
    // Shown braced, the path would carry its braces into the joined or filtered entries.
    RWCString bootClassPath = cloneValue(text, BootClassPathKey, true);
    // Takes the unbraced path when it is not empty; "{}" stays as the absent marker that the
    // helpers test for.
    if (bootClassPath != "{}" && innerText(bootClassPath).length() > 0) bootClassPath = innerText(bootClassPath);
    ZEV_TRACE_DETAIL("VerboseGC is %s", cloneValue(text, VerboseGCKey, false).data());

    RWCString ctl, jars, agentLib, wasLib;
    // The enabling values are fetched whatever enable is, because disabling needs them too, to
    // recognise the agent's own pieces.
    getSetupProfilerData(ctl, jars, agentLib, wasLib, 1);
    RWCString parms(getParmFilePath());
    auto verbose = [](const RWCString& line) { return contains(line, "-verbosegc") || contains(line, "-verbose:gc"); };
    // Each flag says whether the clone's generated command line already carries that piece;
    // together they decide every branch below.
    const bool genJars = contains(generated, jars.data());
    const bool genCtl = contains(generated, ctl.data());
    const bool genParms = contains(generated, parms.data());
    const bool genVerbose = verbose(generated);
    const bool argVerbose = verbose(arguments);

    RWCString command = RWCString("ApplicationServer modify {/Node:") + node + "/ApplicationServer:" + server +
                        "/} -attribute { { JVMConfig { ";
    auto setUp = [&] {
        if (!genJars)
            command += RWCString("{") + BootClassPathKey + getBootClassPathPrependConfig(bootClassPath, jars) + "}";
        if (!(genCtl && genParms))
            command += RWCString(" {") + SystemPropertiesKey + "{" + getSystemPropertiesSetup(properties, ctl, parms) +
                       "}}";
    };
    // With verbose GC requested, the settings count as done only when all four pieces are
    // generated; otherwise the missing ones are added.
    if (verboseGC) {
        if (genJars && genCtl && genParms && genVerbose) {
            rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
        } else {
            setUp();
            if (!genVerbose) command += RWCString(" {") + VerboseGCKey + "true}";
        }
    } else if (enable) {
        // When enabling without verbose GC, the settings are done once the three pieces are
        // generated and verbose GC is not. A verbose flag in the additional arguments is refused,
        // since this command does not edit them; otherwise VerboseGC is set false.
        if (genJars && genCtl && genParms && !genVerbose) {
            rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
        } else if (argVerbose) {
            rc = ZEVReturnCode::CanNotModifyJVMConfigurationSetAt;
        } else {
            setUp();
            command += RWCString(" {") + VerboseGCKey + "false}";
        }
    } else if (!genJars && !genCtl && !genParms && !genVerbose) {
        rc = ZEVReturnCode::RequiredWebSphereConfigurationParametersAlreadySet;
    } else if (argVerbose || contains(arguments, jars.data()) || contains(arguments, ControlProperty) ||
               contains(arguments, ParmsProperty) || contains(arguments, parms.data()) ||
               contains(arguments, ctl.data())) {
        rc = ZEVReturnCode::CanNotModifyJVMConfigurationSetAt;
    } else {
        RWCString path = removeBootClassPathPrependConfig(bootClassPath);
        // Writes the prepend without the agent's jars, then the properties without the agent's
        // groups, or an empty SystemProperties when none remain.
        command += RWCString("{") + BootClassPathKey + path + "}";
        RWCString kept = removeSystemPropertiesSetup(properties);
        command += kept.length() > 0 ? RWCString(" {") + SystemPropertiesKey + "{" + kept + "}}"
                                     : RWCString(" {") + SystemPropertiesKey + "}";
        command += RWCString(" {") + VerboseGCKey + "false}";
    }
    // A bad rc returns an empty command instead of the partial text; otherwise "} } }" closes the
    // three braces opened by the modify prefix.
    if (rc.bad()) ZEV_RETURN(RWCString());
    command += " } } }";
    ZEV_TRACE_DETAIL("SetStartupParmsCommand is = %s", ZEVJavaProperty::traceableText(command.data()).data());
    ZEV_RETURN(command);
}
