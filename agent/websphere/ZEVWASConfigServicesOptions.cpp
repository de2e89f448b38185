// The data collector's JVM options: what the agent writes into a server's option string and
// how an existing string is rewritten, so that a second set-up replaces the agent's options
// and a set-up switched off removes them and keeps everything else.
#include "agent/websphere/ZEVWASConfigServices.h"

#include <strings.h>

#include <string>
#include <vector>

namespace {
// The prefix lengths matter: extractCommandLineArgs cuts 18 characters for the boot class path
// option and 24 for the boot library path option, so either text can change only together with
// those counts.
const char* const BootClassPathOption = "-Xbootclasspath/p:";
const char* const BootLibraryPathOption = "-Dsun.boot.library.path=";
const char* const ControlFileOption = "-Dcom.telvor.zev.instrument.user_control_file=";
const char* const AgentParmsOption = "-Dcom.telvor.zev.instrument.agent_parms=";
// Options of the agent's (or of earlier set-ups) that a rewrite drops.
const char* const DroppedOptions[] = {"-Xrunzevprof", ControlFileOption, AgentParmsOption,
                                      "-Dcom.telvor.zev.instrument.control_file=", "-verbosegc",
                                      "-verbose:gc"};

// Case is ignored, so "-XBOOTCLASSPATH/P:" matches too; a word shorter than the prefix never
// matches.
bool startsWithNoCase(const std::string& word, const char* prefix) {
    std::size_t n = std::char_traits<char>::length(prefix);
    return word.size() >= n && ::strncasecmp(word.data(), prefix, n) == 0;
}

// An empty part counts as found, so a caller passing an empty directory drops every entry it
// tests.
bool containsNoCase(const std::string& text, const std::string& part) {
    if (part.empty()) return true;
    for (std::size_t i = 0; i + part.size() <= text.size(); ++i)
        if (::strncasecmp(text.data() + i, part.data(), part.size()) == 0) return true;
    return false;
}

// The words between runs of the delimiters; none is empty.
std::vector<std::string> split(const char* text, const char* delimiters) {
    std::vector<std::string> words;
    std::string s(text);
    // Leading, trailing and repeated delimiters yield no words: "a::b:" with ":" gives "a" and
    // "b".
    std::size_t at = s.find_first_not_of(delimiters);
    while (at != std::string::npos) {
        std::size_t end = s.find_first_of(delimiters, at);
        words.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : s.find_first_not_of(delimiters, end);
    }
    return words;
}
}  // namespace

// Only the control file and the jar list depend on enable; the caller's strings are left as they
// were when enable is 0.
ZEVReturnCode ZEVWASConfigServices::getSetupProfilerData(RWCString& controlFile, RWCString& jarList,
                                                         RWCString& agentLibDir,
                                                         RWCString& wasJavaLibDir, int enable) {
    if (enable) {
        controlFile = installPath_ + "config/" + userControlFile_;
        // A version such as "1.4.2;build:x" would cut the path list; the jar is named
        // with "_" in their place.
        RWCString version(javaVersion_);
        // Example: version "1.4.2;build:x" gives the jar "classes/zevscl.1.4.2_build_x.jar".
        for (std::size_t i = 0; i < version.length(); ++i)
            if (version[i] == ';' || version[i] == ':') version[i] = '_';
        jarList = installPath_ + "classes/zevscl." + version + ".jar:" + installPath_ +
                  "classes/zevwa.jar";
    }
    agentLibDir = getZEVProfLibPath();
    wasJavaLibDir = wasPath_;
    // "/opt/was" and "/opt/was/" both give "/opt/was/java/jre/lib/sparc".
    if (wasJavaLibDir.length() == 0 || wasJavaLibDir[wasJavaLibDir.length() - 1] != '/')
        wasJavaLibDir += "/";
    wasJavaLibDir += "java/jre/lib/sparc";
    return ZEVReturnCode();
}

// Results are appended to otherWords, so it keeps what the caller put there; a later boot class
// path or boot library path word replaces an earlier one.
ZEVReturnCode ZEVWASConfigServices::extractCommandLineArgs(const RWCString& options,
                                                           RWCString& otherWords,
                                                           RWCString& bootClassPath,
                                                           RWCString& bootLibraryPath, int) {
    for (const std::string& word : split(options.data(), " ")) {
        // Tested before the dropped options so the old class path is kept for setNewXbootclasspath
        // to filter rather than discarded.
        if (startsWithNoCase(word, BootClassPathOption)) {
            bootClassPath = word.substr(18).c_str();
            continue;
        }
        bool dropped = false;
        // Prefix match: "-verbosegc" also drops a word such as "-verbosegc:x".
        for (const char* option : DroppedOptions) dropped = dropped || startsWithNoCase(word, option);
        if (dropped) continue;
        if (startsWithNoCase(word, BootLibraryPathOption)) {
            bootLibraryPath = word.substr(24).c_str();
            continue;
        }
        if (otherWords.length() > 0) otherWords += " ";
        otherWords += word.c_str();
    }
    return ZEVReturnCode();
}

int ZEVWASConfigServices::setNewXbootclasspath(RWCString& command, const RWCString& prefix,
                                               const RWCString& jarList,
                                               const RWCString& oldBootClassPath, int enable) {
    int written = 0;
    if (enable) {
        command += prefix;
        command += jarList;
        written = 1;
    }
    std::string bin = std::string(wasPath_.data()) + "/bin";
    // Entries holding the agent's jars or WebSphere's bin directory are dropped so a repeated
    // set-up does not stack them. Example: enable 0, old "/a/zevwa.jar:/opt/x.jar" gives prefix +
    // "/opt/x.jar" and 1.
    for (const std::string& entry : split(oldBootClassPath.data(), ": ")) {
        bool agents = containsNoCase(entry, "zevscl.") || containsNoCase(entry, "zevwa.jar") ||
                      containsNoCase(entry, bin);
        if (agents) continue;
        // The first kept entry opens the option with prefix when enable wrote nothing; later ones
        // are joined with ":".
        command += written ? ":" : prefix.data();
        written = 1;
        command += entry.c_str();
    }
    return written;
}

// Words are separated by one blank; the result ends with the other words when there are any.
int ZEVWASConfigServices::setNewCommandLineArgs(RWCString& command, const RWCString& otherWords,
                                                const RWCString& controlFile,
                                                const RWCString& oldBootLibraryPath,
                                                const RWCString& agentLibDir,
                                                const RWCString& wasJavaLibDir, int enable) {
    int written = 0;
    int library = 0;
    if (enable) {
        command += ControlFileOption;
        command += controlFile;
        command += " ";
        if (parmFile_.length() > 0) {
            command += AgentParmsOption;
            command += parmFile_;
        }
        written = 1;
    }
    // Old entries inside either library directory are removed; the rest are joined with ":" under
    // one boot library path option opened at the first kept entry.
    for (const std::string& entry : split(oldBootLibraryPath.data(), ": ")) {
        if (containsNoCase(entry, agentLibDir.data()) || containsNoCase(entry, wasJavaLibDir.data()))
            continue;
        if (library) {
            command += ":";
        } else {
            if (written) command += " ";
            command += BootLibraryPathOption;
            written = library = 1;
        }
        command += entry.c_str();
    }
    // Kept words come last and in their original order, after the agent's options.
    if (otherWords.length() > 0) {
        if (written) command += " ";
        command += otherWords;
        written = 1;
    }
    return written;
}
