/*
 * Stands in for the command runner in tests. Each call records its command line, and a nonzero
 * forced answer is returned without running anything. Otherwise the blank-separated words are
 * launched as a child whose standard output and error go to temporary files, read back into the
 * result once the child is reaped.
 */
#include "ScriptRunner.h"

#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace {
// Gives an empty string when the file cannot be opened.
std::string slurp(const char* path) {
    std::string text;
    if (FILE* f = std::fopen(path, "re")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}
}  // namespace

std::vector<std::string>& ScriptRunner::lines() {
    static std::vector<std::string> all;
    return all;
}

unsigned& ScriptRunner::forcedAnswer() {
    static unsigned answer = 0;
    return answer;
}

// Returns 0 once the child has been waited for; the child's own status goes only into
// result.exitCode.
unsigned ScriptRunner::run(int, const char* commandLine, int, ZEVWSCP::Result& result,
                           const std::function<void()>& runs) {
    lines().push_back(commandLine);
    if (forcedAnswer()) return forcedAnswer();
    if (runs) runs();
    zevtest::ChildLaunch launch;
    std::istringstream in(commandLine);
    for (std::string word; in >> word;) launch.args.push_back(word);
    char outName[] = "/tmp/zevwsoutXXXXXX";
    char errName[] = "/tmp/zevwserrXXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    launch.stdoutTo = out;
    launch.stderrTo = err;
    zevtest::Child child = zevtest::launchChild(launch);
    close(out);
    close(err);
    // A child that was never started counts as status 127 and reports its launch error as standard
    // error.
    int status = child.pid > 0 ? zevtest::waitChild(child.pid) : 127;
    result.standardOutput = slurp(outName).c_str();
    result.standardError = child.pid > 0 ? slurp(errName).c_str() : child.error.c_str();
    // As the Java command runner gives it: a process ended by signal N ends with 128 + N.
    result.exitCode = status >= 1000 ? 128 + (status - 1000) : status;
    unlink(outName);
    unlink(errName);
    return 0;
}
