#include "tests/support/CollectorStandIn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

// posix_spawn is given the test's own environment through this.
extern char** environ;

namespace zevtest {

namespace fs = std::filesystem;

// The pid keeps test processes that use the same name apart. For example, name "drop" in process
// 4711 gives <temp>/zevcollector-drop-4711.
CollectorStandIn::CollectorStandIn(const std::string& name, std::string javaProgram, std::string jarFile,
                                   std::string libraries)
    : folder(fs::temp_directory_path() / ("zevcollector-" + name + "-" + std::to_string(getpid()))),
      java(std::move(javaProgram)),
      jar(std::move(jarFile)),
      libraryFolder(std::move(libraries)) {
    // A folder left behind by an earlier run with the same pid is cleared. These overloads throw
    // on failure.
    fs::remove_all(folder);
    fs::create_directories(folder);
}

CollectorStandIn::~CollectorStandIn() {
    // child is -1 before start() and after waitForExit() has reaped it.
    if (child > 0) {
        kill(child, SIGKILL);
        // Reaping after SIGKILL leaves no zombie behind.
        waitpid(child, nullptr, 0);
    }
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

void CollectorStandIn::scenario(const std::string& text) { std::ofstream(folder / "scenario.txt") << text; }

bool CollectorStandIn::start(unsigned short port, const std::vector<std::string>& properties) {
    std::vector<std::string> args = {java,
                                     "-Djava.library.path=" + libraryFolder,
                                     "-Dzev.collector.port=" + std::to_string(port),
                                     "-Dzev.collector.connectWait=20",
                                     "-Dzev.standin.scenario=" + (folder / "scenario.txt").string(),
                                     "-Dzev.standin.journal=" + (folder / "journal.txt").string()};
    // The caller's properties go before -jar so that java takes them as system properties, not as
    // arguments to the jar.
    args.insert(args.end(), properties.begin(), properties.end());
    args.push_back("-jar");
    args.push_back(jar);
    std::vector<char*> argv;
    // Each pointer points into a string in args, which outlives the spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so java must be a path to the program.
    return posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
}

int CollectorStandIn::waitForExit(int millis) {
    // Each round counts 50 ms of sleep, not elapsed time: millis 1000 makes up to 21 checks. With
    // no child running, this returns -1 at once.
    for (int waited = 0; child > 0 && waited <= millis; waited += 50) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            child = -1;
            // A death by signal maps to 128 plus the signal, so SIGKILL gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::vector<std::string> CollectorStandIn::journal() const {
    std::vector<std::string> lines;
    std::ifstream in(folder / "journal.txt");
    for (std::string line; std::getline(in, line);) {
        // Drops the first two tab-separated fields: "7\tx\treceived(Hello a)" becomes
        // "received(Hello a)". A line with fewer than two tabs is kept whole.
        auto second = line.find('\t', line.find('\t') + 1);
        lines.push_back(second == std::string::npos ? line : line.substr(second + 1));
    }
    return lines;
}

std::vector<std::string> CollectorStandIn::receivedRequests() const {
    const std::string prefix = "received(";
    std::vector<std::string> names;
    for (const std::string& line : journal()) {
        if (line.rfind(prefix, 0) != 0) continue;
        // The name ends at the first space or ')', so "received(Hello 3)" gives "Hello".
        std::string name = line.substr(prefix.size(), line.find_first_of(" )", prefix.size()) - prefix.size());
        if (name != "Response") names.push_back(name);
    }
    return names;
}

}  // namespace zevtest
