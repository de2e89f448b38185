// A private home for a whole agent on the simulated WebSphere installation, shared by the PMI
// tests and the PMI poll benchmark: a fresh folder under /tmp with home/logs and the simulated
// Java classes, the environment the agent reads its home, binaries, log folder and messages
// from, the component traces at their default level, the lock table and the PMI sample classes.
// The caller removes the folder when done.
#pragma once

#include <string>

// Returns the new folder; `prefix` names it ("/tmp/<prefix>XXXXXX"). `simDir` is the sim/
// tree of the build, `messagesDir` the folder of the numbered messages.
std::string preparePmiAgentHome(const char* prefix, const char* simDir, const char* messagesDir);
