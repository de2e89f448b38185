#include "ScriptRunner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace {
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

unsigned ScriptRunner::run(int, const char* commandLine, int, ZEVWSCP::Result& result) {
    lines().push_back(commandLine);
    if (forcedAnswer()) return forcedAnswer();
    std::vector<std::string> words;
    std::istringstream in(commandLine);
    for (std::string word; in >> word;) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    char outName[] = "/tmp/zevwsoutXXXXXX";
    char errName[] = "/tmp/zevwserrXXXXXX";
    int out = mkstemp(outName), err = mkstemp(errName);
    pid_t child = fork();
    if (child == 0) {
        dup2(out, 1);
        dup2(err, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out);
    close(err);
    int status = 0;
    waitpid(child, &status, 0);
    result.standardOutput = slurp(outName).c_str();
    result.standardError = slurp(errName).c_str();
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    unlink(outName);
    unlink(errName);
    return 0;
}
