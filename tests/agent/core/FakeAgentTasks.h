// Fake background tasks for tests that build a whole agent: every kind of the task-creator
// table gets a task that records what happens to it in one journal ("start <kind>",
// "shutdown <kind>", "delete <kind>", "port <n>"), and a version reader answers a version
// the test chooses. A task can be made to ignore shutdown, to show the shut-down watchdog, or
// be refused its thread; the process can be refused every thread, as at the system's limit.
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
// From now on every thread creation of the process is refused (std::thread included), as at the
// user's or the system's thread limit. install() ends it.
void refuseEveryThread();
// refuseEveryThread from the making of the task of this kind on.
void refuseThreadsFrom(ZEVAgentTasks::Kind kind);
// The first thread creation after the last task (the housekeeper) has started is refused.
void refuseTheThreadAfterTheTasks();
// refuseEveryThread once the framework loads the agent's tables, as the agent begins to serve;
// with `thenStop` the framework is asked to stop right after.
void refuseThreadsOnceServing(bool thenStop);
// Called when a fake task is made (kind), shut down or deleted, with the journal entry.
void setObserver(void (*observer)(const std::string& entry));
std::vector<std::string> journal();
void clearJournal();
}  // namespace FakeAgentTasks
