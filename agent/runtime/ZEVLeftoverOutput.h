// The output of programs that have ended while processes they started still hold it. A script
// may leave a child writing to the pipe the agent gave the script (a server started in the
// background keeps the output it inherited): closing the pipe would end that child on its next
// write, and leaving it unread would block it once the pipe is full. So the read ends are handed
// here, and the agent's one leftover reader reads and drops what arrives until every writer has
// closed its end, however many such pipes there are: no process costs a thread of its own.
//
// Ownership: take() owns the descriptor from the call on and closes it at end of file or on a
// read error. At most MaxPipes are held: a pipe beyond them, or any pipe when the reader's thread
// cannot be made, is closed at once (traced), as a last resort.
//
// Locking: take() may be called from any thread. The reader touches nothing of the agent but its
// own state, which is never destroyed, so it may run on while the process ends.
#pragma once

class ZEVLeftoverOutput {
public:
    // Room for the pipes of a large cell's servers, each restarted more than once.
    static const int MaxPipes = 256;

    static void take(int readEnd);
    // The pipes being read now.
    static int held();
};
