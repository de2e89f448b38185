// The filing of one poll's samples while its stream still arrives. A collector's poll may
// bring any number of samples (a large server's 60 000 methods with long names decode to
// hundreds of megabytes, a broken collector never sends the end record), so the poll holds
// at most MaxHeldBytes of them unfiled: collectDataFromProfilerSocket hands each sample it
// keeps to held(), and once the held samples reach the bound they are filed, in their order,
// as the poll's end would file them. What the poll costs the agent is then what the server's
// anchors keep (their own bound) and one batch.
//
// The poll's method summaries are filed with their methods, into the summary anchors the
// server holds (ZEVApplicationServerBase::saveSamples, WithSummaries): a method's first sample
// of the poll files its summary as the latest, its samples of further threads merge into it.
// The poll keeps no list of summaries of its own, so a steady poll of a large server holds no
// second copy of every summary, and a summary takes its room in the server's budget as it is
// filed, beside its method. The samples of batches filed before a failure stay filed with
// their summaries: each sample is a whole measurement of its resource, and the summaries tell
// what was filed.
//
// Once the poll's samples are freed, the destructor gives the memory they took back to the
// system when the poll brought enough to matter (ZEVFreedMemory): glibc would keep a large
// poll's pages for the process. It is destroyed without any lock held.
//
// The server outlives the object. One poll's thread uses it, holding the server's
// connection lock while the stream is read and filed (the filing takes serverLock inside
// it, the allowed order), and no lock for the destruction.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

class ZEVApplicationServerBase;
class ZEVSample;
class RWCollection;

class ZEVPollFiling {
public:
    // A few MiB: large enough that filing in batches costs a poll nothing measurable (a
    // batch is thousands of samples filed in groups under the server lock), small beside the
    // agent's footprint.
    static constexpr std::size_t MaxHeldBytes = std::size_t{4} << 20;
    // What a decoded sample holds beyond its frame's bytes: the object, its value slots and
    // its allocation.
    static constexpr std::size_t SampleBytesBeyondFrame = 256;

    ZEVPollFiling(ZEVApplicationServerBase& server, unsigned intervalId);
    ~ZEVPollFiling();
    ZEVPollFiling(const ZEVPollFiling&) = delete;
    ZEVPollFiling& operator=(const ZEVPollFiling&) = delete;

    // The last sample inserted into `samples` came in a frame of `frameBytes`; once the
    // samples held reach MaxHeldBytes they are filed and the collection left empty.
    void held(RWCollection& samples, std::size_t frameBytes);
    // The poll's end: files what is held and traces the samples per type (flow trace).
    void finish(RWCollection& samples);
    // Bytes of the frames of the samples held so far in the poll, filed or not.
    std::size_t receivedBytes() const { return received; }

private:
    void file(RWCollection& samples);

    ZEVApplicationServerBase& server;
    const unsigned intervalId;
    std::size_t heldBytes = 0;
    std::size_t received = 0;
    std::map<int, int> perType;
    std::vector<ZEVSample*> batch;
};
