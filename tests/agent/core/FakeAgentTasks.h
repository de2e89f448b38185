// Fake background tasks for tests that build a whole agent: every kind of the task-creator
// table gets a task that records what happens to it in one journal ("start <kind>",
// "shutdown <kind>", "delete <kind>", "port <n>"), and a version reader answers a version
// the test chooses. A task can be made to ignore shutdown, to show the shut-down watchdog, or
// be refused its thread.
#pragma once

#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/runtime/ZEVAsynchronousTask.h"

#include <string>
#include <vector>

namespace FakeAgentTasks {
// Registers a creator for every kind and the version reader; clears the journal.
void install(const char* wasVersion = "6.1.0.0");
// Removes the creator of one kind (a variant not built).
void remove(ZEVAgentTasks::Kind kind);
void setVersion(const char* wasVersion);
// The task of this kind made after the call never ends its loop.
void makeStuck(ZEVAgentTasks::Kind kind);
// The tasks of this kind made after the call get no thread: the system refuses its creation, as
// at its thread limit (tests/support/RefusedCalls.h). install() forgets these.
void refuseThread(ZEVAgentTasks::Kind kind);
// Called when a fake task is made (kind), shut down or deleted, with the journal entry.
void setObserver(void (*observer)(const std::string& entry));
std::vector<std::string> journal();
void clearJournal();
}  // namespace FakeAgentTasks
