// Runs one program as a child process, with no shell: the program is started with execv and
// an argument vector, in a session of its own (no signal meant for the agent's terminal or
// process group reaches it, nor what it starts), its standard output and standard error each
// captured through a pipe. Every start of an outside program by the agent goes through here.
//
// A child's end is its own: the command knows the child has ended once it is reaped, whatever
// the processes it started do with the output they inherited. Of each stream only its last
// KeptBytes are kept, however much is written; once the child has ended, what is in the pipes
// then is read, and a pipe a process left behind still holds goes to the agent's leftover
// reader (ZEVLeftoverOutput), so that process is neither blocked nor ended by the agent.
//
// Order of use: construct, start, then stop or finish (the destructor stops), then getOutput,
// getError and lastWords. start answers 43 when the program cannot be run, having told why
// (ZEVCommandCause, in the operator's words, for message 72) and traced it.
//
// A program the caller does not wait for runs through runWatched: a thread of its own, made
// before the child, waits for its end and tells the caller's watcher how it ended. The agent's
// shut-down calls endWatching: from then on no watcher is told, and the scripts still running
// are traced and left running. describeEnd words a child's end for the operator.
//
// Locking: a command object is used by one thread; runWatched, watched and endWatching may be
// called from any thread.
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
    // What is kept of each stream: its last bytes, as many as the trace and message 72 show.
    static constexpr unsigned KeptBytes = 4096;
    // The longest text lastWords answers, in bytes.
    static constexpr unsigned MaxLastWords = 200;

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

    // Starts the child and answers once it runs the program. 43 when nothing runs: a refused
    // program name, a program that is no executable regular file, pipes that could not be made,
    // a second start, a failed fork, or an execv the system refused; the cause is told
    // (ZEVCommandCause: "<path> could not be run: Permission denied").
    unsigned start();
    // Waits until the child has ended, reading its output meanwhile (so it cannot block on a
    // full pipe) but never waiting for what a process it started still writes. Returns at once
    // when no child was started or it has ended already.
    unsigned stop();
    // As stop, then traces how the child ended and the end of what it wrote on standard error,
    // as an error when it did not end with exit status 0; answers its wait status as the system
    // gives it (0: exit status 0), -1 when no child was started or it could not be waited for.
    int finish();
    // Wait as stop does, then append what is kept of the stream (its last KeptBytes).
    unsigned getOutput(RWCString* text);
    unsigned getError(RWCString* text);
    // What the child last said, on one line: the last line of its standard error that holds
    // more than blanks, else that of its standard output, control characters made blanks; a
    // line over MaxLastWords bytes keeps its start and its end with "..." between them, cut
    // between characters (ZEVTextCut); "" when it said nothing.
    RWCString lastWords() const;

    int getProcessId() const { return processId; }
    const RWCString& getPath() const { return path; }

    // 0 when `directory`/`program` is a program the system may run (a valid simple name, an
    // executable regular file); else 43, the cause told as start tells it. Lets a caller refuse
    // before it changes anything.
    static unsigned checkRunnable(const char* directory, const char* program);

    // How a child whose wait status is `waitStatus` ended, in the operator's words, `what`
    // naming it: "<what> ended with exit status <n>", "<what> was ended by signal <n>", or
    // for -1 "<what> ended in a way that is not known".
    static RWCString describeEnd(const char* what, int waitStatus);

    // How a watched child ended: its wait status and lastWords.
    struct End {
        int waitStatus;
        RWCString lastWords;
    };
    // Told, on the thread that reaped the child, how it ended.
    typedef std::function<void(const End& end)> Watcher;
    // Runs the program with the argument vector (argument 0 first) as start does, without
    // waiting for it: a thread of its own, made first, waits for its end, traces it as finish
    // does and tells `watcher` (when set), unless the agent's shut-down has begun. `started`,
    // when set, runs on the caller's thread once the child runs and before the watcher can be
    // told. 0 once the child runs; 43 when it cannot be run or watched (the cause told, nothing
    // left running), and then neither callback is called.
    static unsigned runWatched(const char* directory, const char* program,
                               const std::vector<RWCString>& argumentVector, const Watcher& watcher,
                               const std::function<void()>& started = nullptr);
    // A child runWatched started that has not yet ended; the shut-down traces them.
    struct Watched {
        int processId;
        RWCString path;
    };
    static std::vector<Watched> watched();
    // The shut-down's first step: the watchers of the children running now are never told (their
    // threads reap them and end), and each such child is traced and left running, as is each ended
    // child whose output processes it started still hold (ZEVLeftoverOutput), with those processes.
    static void endWatching();

    // The argument vector of an argument string: split at each single blank; a text that
    // begins with a blank (as after a doubled blank), or the text after the 18th split,
    // is taken whole as the last argument.
    static std::vector<RWCString> splitArguments(const char* arguments);
    // 1 when the name is a simple file name a program may have: not empty, not "." or "..",
    // no "/", no leading "-", no control characters.
    static int isValidProgramName(const char* name);

private:
    // The child's argument vector: `argv` points into `texts` and ends with a null.
    void childArguments(std::vector<RWCString>& texts, std::vector<char*>& argv) const;
    // Reads what the open pipes offer, waiting at most timeoutMs (-1 without limit) and also
    // for the child's end when its process descriptor is open; a pipe at its end is closed.
    void pump(int timeoutMs);
    // Reaps the child when it has ended, or once it ends when `wait`: true once it is reaped (or
    // cannot be waited for); then waitStatus holds how it ended.
    bool reaped(bool wait = false);
    // Logs a failed system call (message 30) of the wait for the child; for a watched child, only
    // while the watching it began in lasts.
    void tellFailure(int line, const char* call, int error) const;
    // Once the child has ended: what the pipes hold now is read, then each pipe is closed at
    // its end or handed to the leftover reader.
    void release();

    int processId;
    RWCString directory;
    RWCString program;
    RWCString path;
    RWCString arguments;
    std::vector<RWCString> argumentVector;
    bool vectorGiven;
    ZEVPipe standardOutput;
    ZEVPipe standardError;
    // Tells the child's end when the system offers it, else -1 and the end is looked for.
    int processDescriptor;
    RWCString outputText;
    RWCString errorText;
    int started;
    int waitStatus;
    // The child's process id, kept once it is reaped.
    int childId;
    // Run by runWatched, in the watching's generation watchedGeneration.
    bool watchedRun;
    unsigned watchedGeneration;
};
