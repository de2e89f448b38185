/*
 * Provides the shared test helpers: a recorder that stores each pushed log event under a mutex and
 * can be told to refuse pushes, a scoped setting of the version and date-format sources backed by
 * file-local strings, and a temporary folder removed with its contents. It also has helpers that
 * write, append or build one fixed-form record. The recorder's static record function is the push
 * hook. Every reader takes the same mutex, so a test can poll from its own thread while a
 * collector thread pushes.
 */
#include "EventTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {
// These are file-level so the plain function pointers handed to the agent link can reach them; a
// second AgentSettings overwrites the first one's values.
std::string currentVersion;
std::string currentDateFormat;
RWCString versionSource() { return RWCString(currentVersion.c_str()); }
RWCString dateFormatSource() { return RWCString(currentDateFormat.c_str()); }
}  // namespace

ZEVReturnCode LogEventRecorder::record(const ZEVLogEventSample& e, const ZEVApplicationServer* server,
                                       void* user) {
    auto* self = static_cast<LogEventRecorder*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    // While failing, the event is not stored and an error code is returned, which the log-file
    // tests use to keep events pending.
    if (self->failing)
        return ZEVReturnCode(ZEVReturnCode::DOVFrameworkErrorHandlingEvent);
    // The message is copied with its length so embedded NUL bytes survive; the other fields are
    // copied only up to their first NUL.
    self->pushed.push_back({e.getTimeStamp().data(), e.getThreadId().data(), e.getComponent().data(),
                            e.getMsgId().data(), std::string(e.getMessage().data(), e.getMessage().length()),
                            e.getSeverity(), server});
    return ZEVReturnCode();
}

std::vector<PushedEvent> LogEventRecorder::events() {
    std::lock_guard<std::mutex> hold(mutex);
    return pushed;
}

std::vector<std::string> LogEventRecorder::messageIds() {
    std::vector<std::string> ids;
    // Works on a copy taken under the lock, so the lock is not held while the ids are gathered.
    for (const PushedEvent& e : events())
        ids.push_back(e.msgId);
    return ids;
}

void LogEventRecorder::clear() {
    std::lock_guard<std::mutex> hold(mutex);
    pushed.clear();
}

void LogEventRecorder::setFailing(bool fail) {
    std::lock_guard<std::mutex> hold(mutex);
    failing = fail;
}

bool LogEventRecorder::waitFor(std::size_t count, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (pushed.size() >= count)
                return true;
        }
        // The lock is released before sleeping so pushes can go on; with a zero limit the loop
        // never runs and the answer is false even if enough events already arrived.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

AgentSettings::AgentSettings(const std::string& version, const std::string& dateFormat) {
    currentVersion = version;
    currentDateFormat = dateFormat;
    ZEVLogFileAgentLink::setVersionSource(&versionSource);
    ZEVLogFileAgentLink::setDateFormatSource(&dateFormatSource);
}

AgentSettings::~AgentSettings() {
    ZEVLogFileAgentLink::setVersionSource(nullptr);
    ZEVLogFileAgentLink::setDateFormatSource(nullptr);
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zevevents.XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    // If mkdtemp fails, dir stays empty and the destructor removes nothing.
    dir = made ? made : "";
}

TempFolder::~TempFolder() {
    // Removal errors land in this code instead of throwing from a destructor.
    std::error_code ignored;
    if (!dir.empty())
        std::filesystem::remove_all(dir, ignored);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void appendFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

std::string fixedRecord(const std::string& msgId, const std::string& text) {
    return "[9/26/04 14:03:55:123 EDT] 0000000a WebContainer  A " + msgId + ": " + text + "\n";
}
