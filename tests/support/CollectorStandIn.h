// The data-collector stand-in (sim's zevcollector.jar) as a child process of a test: its own
// JVM, with a scenario file and a journal in a temporary folder of its own. The test names the
// java program, the jar and the folder of libzevprof (build paths).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zevtest {

class CollectorStandIn {
public:
    CollectorStandIn(const std::string& name, std::string java, std::string jar, std::string libraryFolder);
    // Kills the child when it still runs and removes the folder.
    ~CollectorStandIn();
    CollectorStandIn(const CollectorStandIn&) = delete;
    CollectorStandIn& operator=(const CollectorStandIn&) = delete;

    // Writes the scenario file the stand-in obeys.
    void scenario(const std::string& text);
    // Starts it against the port, with further -D options; false when it could not be spawned.
    bool start(unsigned short port, const std::vector<std::string>& properties = {});
    // The stand-in's process (its JVM), or -1 before start.
    pid_t pid() const { return child; }
    // The exit status, or -1 when it has not ended within the time.
    int waitForExit(int millis);
    // The journal's lines without their sequence numbers and family.
    std::vector<std::string> journal() const;
    // The names of the requests it received, in order (from the journal).
    std::vector<std::string> receivedRequests() const;
    std::filesystem::path path(const char* name) const { return folder / name; }

private:
    std::filesystem::path folder;
    std::string java;
    std::string jar;
    std::string libraryFolder;
    pid_t child = -1;
};

}  // namespace zevtest
