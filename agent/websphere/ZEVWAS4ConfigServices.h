// The configuration services of a WebSphere 4.0 installation: a server's JVM settings are the
// attribute JVMConfig of its definition; applications can be restarted by name masks.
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
