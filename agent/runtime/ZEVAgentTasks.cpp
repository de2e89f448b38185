/*
 * Keeps a process-wide registry in atomic slots: one task creator per kind, plus two
 * version-reader slots. Each registration swaps in the new pointer and answers the old one. create
 * and the readers load the current pointer and answer null or "" when nothing is registered. Kinds
 * outside 0 to KindCount-1 are refused everywhere, and reset empties every slot.
 */
#include "agent/runtime/ZEVAgentTasks.h"

#include "agent/runtime/ZEVAsynchronousTask.h"
#include "agent/runtime/ZEVTrace.h"

#include <atomic>

ZEV_TRACE_UNIT("ZEVCTASK");

namespace {
// Static storage starts every slot as null until its subsystem registers.
std::atomic<ZEVAgentTasks::Creator> creators[ZEVAgentTasks::KindCount];
std::atomic<ZEVAgentTasks::VersionReader> versionReader{nullptr};
std::atomic<ZEVAgentTasks::VersionReader> javaVersionReader{nullptr};

// Indexed by Kind, so the order of the names must follow the enum.
const char* const KindNames[ZEVAgentTasks::KindCount] = {
    "PMI data collector 3.5", "PMI data collector 4.0", "PMI data collector 5.0",
    "PMI data collector 6.0", "PMI data collector 6.1", "log-file collector",
    "collector listener",     "housekeeper"};

bool valid(ZEVAgentTasks::Kind kind) { return kind >= 0 && kind < ZEVAgentTasks::KindCount; }
}  // namespace

ZEVAgentTasks::Creator ZEVAgentTasks::registerCreator(Kind kind, Creator creator) {
    if (!valid(kind)) return nullptr;
    return creators[kind].exchange(creator);
}

ZEVAgentTasks::VersionReader ZEVAgentTasks::registerVersionReader(VersionReader reader) {
    return versionReader.exchange(reader);
}

ZEVAgentTasks::VersionReader ZEVAgentTasks::registerJavaVersionReader(VersionReader reader) {
    return javaVersionReader.exchange(reader);
}

ZEVAsynchronousTask* ZEVAgentTasks::create(Kind kind, int port) {
    ZEV_ENTRY("ZEVAgentTasks::create", ZEV_PUBLIC);
    // An invalid kind is handled like an unregistered one: it is traced as "?" and answered with
    // null.
    Creator creator = valid(kind) ? creators[kind].load() : nullptr;
    if (!creator) {
        ZEV_TRACE_DETAIL("No creator is registered for the %s", valid(kind) ? KindNames[kind] : "?");
        ZEV_RETURN(static_cast<ZEVAsynchronousTask*>(nullptr));
    }
    ZEV_RETURN(creator(port));
}

int ZEVAgentTasks::isRegistered(Kind kind) { return valid(kind) && creators[kind].load() ? 1 : 0; }

RWCString ZEVAgentTasks::readWASVersion() {
    VersionReader reader = versionReader.load();
    return reader ? reader() : RWCString("");
}

RWCString ZEVAgentTasks::readJavaFullVersion() {
    VersionReader reader = javaVersionReader.load();
    return reader ? reader() : RWCString("");
}

const char* ZEVAgentTasks::kindName(Kind kind) { return valid(kind) ? KindNames[kind] : "?"; }

void ZEVAgentTasks::reset() {
    for (auto& creator : creators) creator.store(nullptr);
    versionReader.store(nullptr);
    javaVersionReader.store(nullptr);
}
