// A command runner for the scripting-client tests, standing where the PMI collector's Java
// command runner stands: it splits the line at blanks and runs it without a shell, collecting
// standard output, standard error and the exit status.
#pragma once

#include "agent/websphere/ZEVWSCP.h"

#include <string>
#include <vector>

class ScriptRunner {
public:
    static unsigned run(int type, const char* commandLine, int mode, ZEVWSCP::Result& result);
    // The lines run so far; the answer the next run gives instead of running (0: run).
    static std::vector<std::string>& lines();
    static unsigned& forcedAnswer();
};
