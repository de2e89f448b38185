// Runs one program as a child process, with no shell: the program is started with execv and
// an argument vector, its standard output and standard error each captured through a pipe.
// Every start of an outside program by the agent goes through here.
//
// Order of use: construct, start, getOutput and getError (each returns what the child wrote
// to that stream once the child and its descendants have closed it), stop (or the
// destructor, which stops). The two streams are drained together, so a child that writes
// much to one stream never blocks while the other is being read.
//
// A program the caller does not wait for runs through runWatched: a thread of its own reaps it
// and tells the caller's watcher how it ended. describeEnd words a child's end for the operator.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVPipe.h"
#include "platform/rw/RWCString.h"

#include <functional>
#include <vector>

class ZEVSystemCommand : public ZEVMemoryManager {
public:
    // The most arguments the child gets; the last one takes the rest of the argument string.
    static const int MaxArguments = 19;

    // `directory` holds the program and becomes the child's working directory (a relative one is
    // taken from the agent's working directory at construction); `program` is
    // a simple file name within it; `arguments` are blank-separated, the first being the
    // child's argument 0.
    ZEVSystemCommand(const char* directory, const char* program, const char* arguments);
    // As above with the argument vector given whole (argument 0 first): an argument keeps its
    // blanks, and the vector has no bound.
    ZEVSystemCommand(const char* directory, const char* program, const std::vector<RWCString>& argumentVector);
    ~ZEVSystemCommand() override;
    ZEVSystemCommand(const ZEVSystemCommand&) = delete;
    ZEVSystemCommand& operator=(const ZEVSystemCommand&) = delete;

    // Starts the child. 43 when it cannot be started here: a refused program name, pipes
    // that could not be made, a second start, or a failed fork. A child whose program cannot
    // be run writes the reason to its standard error and ends with exit status 127.
    unsigned start();
    // Waits until the child has ended (draining its output meanwhile, so it cannot block on
    // a full pipe). Returns at once when no child was started.
    unsigned stop();
    // Waits as stop does, then traces how the child ended and what it wrote on standard error,
    // as an error when it did not end with exit status 0; answers its wait status as the system
    // gives it (0: exit status 0), -1 when no child was started or it could not be waited for.
    int finish();
    unsigned getOutput(RWCString* text);
    unsigned getError(RWCString* text);

    int getProcessId() const { return processId; }
    // The child's exit status after stop: its exit code, or 128 plus the number of the
    // signal that ended it; -1 before.
    int getExitStatus() const { return exitStatus; }

    // How a child whose wait status is `waitStatus` ended, in the operator's words, `what`
    // naming it: "<what> ended with exit status <n>", "<what> was ended by signal <n>", or
    // for -1 "<what> ended in a way that is not known".
    static RWCString describeEnd(const char* what, int waitStatus);

    // Told, on the thread that reaped the child, its wait status.
    typedef std::function<void(int waitStatus)> Watcher;
    // Runs the program with the argument vector (argument 0 first) as start does, without
    // waiting for it: a thread of its own drains its output, waits for its end, finishes it
    // (finish), then tells `watcher`, when set, and frees the command. 0 once the child is
    // started; 43 when it cannot be started, and the watcher is never told.
    static unsigned runWatched(const char* directory, const char* program,
                               const std::vector<RWCString>& argumentVector, const Watcher& watcher);
    // The children runWatched started and has not yet reaped and told, in this process.
    static int watchedRunning();

    // The argument vector of an argument string: split at each single blank; a text that
    // begins with a blank (as after a doubled blank), or the text after the 18th split,
    // is taken whole as the last argument.
    static std::vector<RWCString> splitArguments(const char* arguments);
    // 1 when the name is a simple file name a program may have: not empty, not "." or "..",
    // no "/", no leading "-", no control characters.
    static int isValidProgramName(const char* name);

private:
    // 1 when the program name and directory may be run; traces and logs a refusal.
    int programAllowed();
    // The child's argument vector: `argv` points into `texts` and ends with a null.
    void childArguments(std::vector<RWCString>& texts, std::vector<char*>& argv) const;
    // Reads what the open pipes offer, waiting at most timeoutMs (-1 without limit);
    // a pipe at its end is closed.
    void pump(int timeoutMs);
    void collect();

    int processId;
    RWCString directory;
    RWCString program;
    RWCString arguments;
    std::vector<RWCString> argumentVector;
    bool vectorGiven;
    ZEVPipe standardOutput;
    ZEVPipe standardError;
    RWCString outputText;
    RWCString errorText;
    unsigned outputRc;
    unsigned errorRc;
    int started;
    int exitStatus;
    int waitStatus;
};
