// The configuration services of a WebSphere 4.0 installation: a server's JVM settings are the
// attribute JVMConfig of its definition; a clone of a server group is configured through its
// JVM attributes instead of its arguments; applications can be restarted by name masks.
//
// Ownership and locking as ZEVWASConfigServices.
#pragma once

#include "agent/websphere/ZEVWASConfigServices.h"

#include <string>
#include <vector>

class ZEVWAS4ConfigServices : public ZEVWASConfigServices {
public:
    using ZEVWASConfigServices::ZEVWASConfigServices;
    int getWASVersion() const override { return 4; }
    RWCString getStartupParmsWSCPCommand(const char* node, const char* server) override;
    RWCString setProfilerParmsWSCPCommand(const char* node, const char* server, const char* current,
                                          int enable, int verboseGC, ZEVReturnCode& rc) override;
    // The clone's modify command, judged from its generated command line (rc 57: already in
    // the requested state; 130: the clone's own arguments hold what would conflict; 80: the
    // show output holds no JVMConfig).
    RWCString setCloneProfilerParmsWSCPCommand(const char* node, const char* server,
                                               const char* current, int enable, int verboseGC,
                                               ZEVReturnCode& rc) override;
    // The clone's boot class path with the jar list: unchanged when it holds the list already,
    // the list alone in place of "{}", else the list before the current value.
    static RWCString getBootClassPathPrependConfig(const RWCString& current, const RWCString& jarList);
    // The clone's system properties (a braced list of "{name value}" groups, without its
    // outer braces) with the agent's control-file and parameter-file properties added unless
    // present with these values.
    static RWCString getSystemPropertiesSetup(const RWCString& current, const RWCString& controlFile,
                                              const RWCString& parmFile);
    // The boot class path without the agent's jars, entries joined by ":".
    static RWCString removeBootClassPathPrependConfig(const RWCString& current);
    // The system-property groups that name none of the agent's properties, joined by a blank.
    static RWCString removeSystemPropertiesSetup(const RWCString& current);

    // Restarts (stop, then start) every listed application whose name matches one of the
    // comma-separated masks, exact case; the names go into `restarted` when given.
    ZEVReturnCode restartApplications(const char* masks, const char* server, const char* other,
                                      RWCollection* restarted) override;

    // The value of the attribute `key` (ending in a blank) in a show output, appended to
    // `value`; braces of the value are kept. 1 when found with a value, else 0.
    static int getWSCPCommandValue(const char* text, const char* key, RWCString& value);
    // The words of an "EnterpriseApp list" output: a braced word runs to its "}", others to a
    // blank; a word counts only when a blank, carriage return or new line ends it.
    static std::vector<std::string> listWords(const char* output);
};
