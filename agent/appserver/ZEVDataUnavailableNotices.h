// Which reasons one server's data could not be had for have been told the operator already
// (message 28), so that a framework that asks every table again and again hears each reason
// once: the server is not running (in a given status), or a data source's collector is
// disabled. A reason is news when it was not told, when it changed (another status), or when
// it went and came back: a request that finds the server running forgets its status, one that
// also finds the data source's collector enabled forgets that source's reason, so does the
// collection of that source being switched on, and an admitted data collector forgets every
// collector's reason. A status reason takes the place of the collectors' reasons, which a
// stopped server does not show. Disabled collectors are one reason while it stands: until a
// data collector is admitted every source's collector shows disabled at once, so the first is
// told and the others are kept quiet. Only the source told holds the reason; one kept quiet is
// news once the told one's reason has gone. A data collector's collection is not disabled
// before a collector of the server's present process has connected at all: it is only not
// known yet, so the object also keeps which process's collector was admitted last.
//
// Owned by its server. Thread-safe: every member takes the object's own mutex and nothing
// else, so it may be called under any lock; the caller logs or traces after the answer.
#pragma once

#include <mutex>

class ZEVDataUnavailableNotices {
public:
    // The server is not running, in this status: true when that is news. A status that only
    // completes the one told (`completes`: the server stopped after its stop was asked for) is
    // no news; pass the status itself when none does.
    bool serverNotRunning(int status, int completes);
    // The server runs and the collector of the data source is disabled: true when that is news
    // (no collector's reason stands); the source then holds the reason.
    bool collectorDisabled(int dataSource);
    // A data collector of the server's process `processId` has been admitted: the collectors'
    // reasons are gone.
    void collectorAdmitted(unsigned processId);
    // Whether a data collector has been admitted for this process of the server: false until
    // one is, and again once the server runs another process.
    bool collectorAdmittedFor(unsigned processId);
    // The server runs (what its collectors do is not known): its status reason is gone.
    void serverRunning();
    // The server runs and the collector of the data source is enabled: its status reason and
    // the source's reason are gone.
    void collectorEnabled(int dataSource);
    // The collection of the data source was switched on: its reason is gone (the server's
    // status is not known from that).
    void collectionSwitchedOn(int dataSource);

private:
    static constexpr int NoStatus = -1000;
    static constexpr int NoSource = -1000;

    std::mutex mutex;
    int toldStatus = NoStatus;
    int toldSource = NoSource;
    long long admittedProcess = -1;  // none
};
