// Shared by the configuration tests: an agent environment with its message log, a recorder of
// the numbered messages logged, and parameter files written into a temporary folder.
#pragma once

#include "agent/config/ZEVConfigParms.h"
#include "agent/runtime/ZEVAgentEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LoggedMessage {
    std::string identifier;   // "ZEV0125W"
    std::string description;  // the catalogue text with its parameters
};

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Every numbered message logged since SetUp (or the last clearMessages).
    std::vector<LoggedMessage> messages();
    std::vector<std::string> identifiers();
    void clearMessages();

    // Writes a file into this test's folder and answers its path.
    std::string writeFile(const std::string& name, const std::string& content);
    std::string folder() const { return dir; }

    // A new store that has read `xml` from a file; `rc` gets readFromFile's answer.
    std::unique_ptr<ZEVConfigParms> readXml(const std::string& xml, unsigned* rc = nullptr);
    std::unique_ptr<ZEVConfigParms> readPath(const std::string& path, unsigned* rc = nullptr);

private:
    static ZEVReturnCode record(const ZEVProductEventSample& event, void* user);

    std::unique_ptr<ZEVAgentEnvironment> environment;
    std::mutex mutex;
    std::vector<LoggedMessage> logged;
    std::string dir;
    int fileNumber = 0;
};

std::string readWholeFile(const std::string& path);

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name;
    bool had = false;
    std::string previous;
};
