// The output of programs that have ended while processes they started still hold it. A script
// may leave a child writing to the pipe the agent gave the script (a server started in the
// background keeps the output it inherited): closing the pipe would end that child on its next
// write, and leaving it unread would block it once the pipe is full. So the read ends are handed
// here, and the agent's one leftover reader reads and drops what arrives until every writer has
// closed its end, however many such pipes there are: no process costs a thread of its own.
//
// Ownership: take() owns the descriptor from the call on and closes it at end of file or on a
// read error. The pipes held are bounded by the agent's descriptor limit only: a pipe is closed at
// once (traced as an error, with the program's name and why) only when holding it would leave the
// agent fewer free descriptors than it keeps for its own work (Reserve), or when no reader can be
// made (no thread, or no descriptor to wake it), as a last resort.
//
// Locking: take() may be called from any thread. The reader touches nothing of the agent but its
// own state, which is never destroyed, so it may run on while the process ends; take() and
// heldOutputs() record nothing to the agent's internal trace for the same reason.
#pragma once

#include <string>
#include <vector>

class ZEVLeftoverOutput {
public:
    // The free descriptors the agent keeps for its own work (its console, its collectors'
    // connections, the pipes of the next script) while the reader holds outputs: an eighth of the
    // descriptor limit, at least MinReserve and at most MaxReserve.
    static constexpr int MinReserve = 32;
    static constexpr int MaxReserve = 256;
    static int reserve(long limit);

    // Hands over the read end of an output that `program` (its path), process `processId`, left
    // to processes it started.
    static void take(int readEnd, const char* program, int processId);
    // The pipes being read now.
    static int held();

    // An ended program whose output is still held, and the processes that hold it (found among
    // the host's processes the agent may look at; none when it may look at none of them).
    struct Held {
        std::string program;
        int processId;
        std::vector<int> holders;
    };
    // One entry a program, in the order they were handed over.
    static std::vector<Held> heldOutputs();
};
