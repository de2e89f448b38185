#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>

#include <vector>

#include "platform/framework/ConsoleRequest.h"
#include "platform/framework/FrameworkState.h"

// Who sent a console request: the account of the connecting process, from its peer
// credentials. It is the user of a Take Action command; only root may name another user.
struct ConsoleIdentity {
    uid_t uid = 0;
    std::string account;
};

// The account name of a user id, or the id in decimal when the system has no name for it.
std::string ConsoleAccountName(uid_t uid);

// Runs one console request against the framework and writes the answer line by line.
// Every answer ends with a line beginning "OK" or "ERROR"; a stream ends with "END". A
// request that fails, however malformed, only produces its ERROR line.
// A QUERY's request takes no pushes: its answer is what its TakeSample read, all of it.
// A QUERY's rows are laid out as the table inserts them and kept as text in a spool
// (ConsoleSpool) until the table's request is closed; only then is the client written to, so
// an answer holds about the spool's bound of memory whatever its size, and a client that reads
// slowly or not at all holds no lock and nothing of the table's. For FORMAT=PRINTSELF the rows
// are kept in a spool the table's own print reads as its result buffer, and the print goes
// into another, line by line, so it too holds about that bound. An answer that lost rows ends
// with an ERROR line saying how, never with OK: one that cannot be read back from its spool,
// one whose table said it lost rows (vuaxo::RowsLost; the line names the source the rows were
// to come from when the reason lies with one) or ended early, one with a row the framework
// refused. A stream whose pushed rows were lost before its reader took them ends
// with an ERROR line too.
// The heap a burst of large QUERY answers (1 MiB of rows or more) leaves behind is given back
// to the system by one thread the session starts for it, once the burst is over (and now and
// then while it lasts), never while an answer's client waits for its last line.
class ConsoleSession {
public:
    // Writes one line (without its line end); false once the client is gone.
    using Writer = std::function<bool(const std::string& line)>;
    // False once a stream should end (client gone or agent stopping).
    using StillWanted = std::function<bool()>;

    static void Run(const std::string& line, const Writer& write, const StillWanted& wanted,
                    const ConsoleIdentity& who);
    static void Run(const ConsoleRequest& request, const Writer& write,
                    const StillWanted& wanted, const ConsoleIdentity& who);
    // The product's text of a command result, shown after the code of an ACTION's answer
    // ("RESULT 47 <text>"); null (and a framework reset) shows the code alone.
    static void SetResultDescriber(const char* (*describer)(long result));
    // The product's Take Action commands, which HELP ACTIONS lists in this order.
    static void SetActionHelp(std::vector<ConsoleActionHelp> commands);
    // Where an answer's spool goes when TMPDIR (else /tmp) cannot take it (missing, read-only,
    // full): a folder the product writes to anyway. `report` tells the operator, once for each
    // folder that failed, what failed there (the folder, the call, where the answer went
    // instead) and the system's reason; null (and a framework reset) leaves that to the trace.
    // Set by the agent at its start.
    static void SetAnswerFallback(const std::string& folder,
                                  void (*report)(const std::string& what, const std::string& reason));
    // Waits until no large answer is in flight and no heap trim is due or under way (tests: a
    // trim owed to an earlier answer is then behind them); false when `bound` passed first.
    static bool WaitForHeapTrims(std::chrono::milliseconds bound);
};
