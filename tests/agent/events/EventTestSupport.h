// What the log-file tests share: a recorder of pushed log events (installed as the
// log-events table's push, able to fail on demand), settings of the agent seams for one
// scope, and a temporary folder with file helpers.
#pragma once

#include "agent/events/ZEVLogEventSample.h"
#include "agent/events/ZEVLogFileAgentLink.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct PushedEvent {
    std::string stamp, threadId, component, msgId, message;
    int severity;
    const void* server;
};

class LogEventRecorder {
public:
    LogEventRecorder() { ZEVLogFileAgentLink::setPushHook(&record, this); }
    ~LogEventRecorder() { ZEVLogFileAgentLink::setPushHook(nullptr, nullptr); }
    LogEventRecorder(const LogEventRecorder&) = delete;
    LogEventRecorder& operator=(const LogEventRecorder&) = delete;

    std::vector<PushedEvent> events();
    std::vector<std::string> messageIds();
    void clear();
    void setFailing(bool fail);
    // Waits (at most `limit`) until `count` events have been pushed; answers whether they were.
    bool waitFor(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30));

private:
    static ZEVReturnCode record(const ZEVLogEventSample& event, const ZEVApplicationServer* server,
                                void* user);
    std::mutex mutex;
    std::vector<PushedEvent> pushed;
    bool failing = false;
};

// Sets the installed version and the LogScanDateFormat the log files read, for one scope.
class AgentSettings {
public:
    AgentSettings(const std::string& version, const std::string& dateFormat);
    ~AgentSettings();
    AgentSettings(const AgentSettings&) = delete;
    AgentSettings& operator=(const AgentSettings&) = delete;
};

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    const std::string& root() const { return dir; }

private:
    std::string dir;
};

void writeFile(const std::string& path, const std::string& text);
void appendFile(const std::string& path, const std::string& text);
// One fixed-form record with its line end: "[9/26/04 14:03:55:123 EDT] 0000000a Comp A ID: text".
std::string fixedRecord(const std::string& msgId, const std::string& text = "message text");
