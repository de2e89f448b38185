// Shared by the PMI sample tests: fixture rows, samples built through the factory, values
// as short texts, and a message log whose numbered messages are recorded.
#pragma once

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/samples/pmi/ZEVPMISample.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The row of a fixture file, e.g. fixture("was61", "container").
std::string fixture(const std::string& family, const std::string& name);
// The name of the fixture row of a sample type ("container"), null for none.
const char* fixtureNameOf(int type);
// The fixture family of this process's version: "was35" on 3.x, else "was61".
std::string versionFamily();
// The realistic row of a sample type for this process's version family.
std::string fixtureOf(int type);
// The version the process's key table was built with begins with "3".
bool isVersion3();

// A sample of the type built through the factory and filled from the row.
std::unique_ptr<ZEVPMISample> buildSample(int type, const std::string& row);

// One key's value as text: the string, the plain value, the counter's total, a statistic's
// "total/count"; "-" when the key has no value, "not carried" for a key outside the class.
std::string valueText(const ZEVSample& sample, int key);
// Every key of the class that holds a value, with valueText.
std::map<int, std::string> filledKeys(const ZEVPMISample& sample);

// The agent environment with its message log; records each numbered message logged.
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    std::vector<std::string> identifiers();
    std::vector<std::string> descriptions();

private:
    static ZEVReturnCode record(const ZEVProductEventSample& event, void* user);
    std::unique_ptr<ZEVAgentEnvironment> environment;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> logged;
};
