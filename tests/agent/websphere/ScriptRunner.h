// A command runner for the scripting-client tests, standing where the PMI collector's Java
// command runner stands: it splits the line at blanks and runs it without a shell, collecting
// standard output, standard error and the exit status.
#pragma once

#include "agent/websphere/ZEVWSCP.h"

#include <functional>
#include <string>
#include <vector>

class ScriptRunner {
public:
    // `runs`, when set, is called just before the client is launched: never for a forced answer,
    // which stands for a client the runner could not run.
    static unsigned run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result,
                        const std::function<void()>& runs = nullptr);
    // The lines run so far; the answer the next run gives instead of running (0: run).
    static std::vector<std::string>& lines();
    static unsigned& forcedAnswer();
};
