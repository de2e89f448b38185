// One sample of a table request that asked for an order: a clone of the sample, the server
// it came from and the request's extended filter, kept in an RWBinaryTree ordered by
// compareTo until the table agent replays the tree.
//
// compareTo reads both samples' values of the filter's sort key (the stored value, the rate
// or the percentage, each a signed 64-bit value), answers 1, 0 or -1 for greater, equal or
// smaller, negated for a descending filter. The tree places an equal element after those
// already in it, so a replay from the smallest element gives the filter's order with equal
// values in the order the road handed them over.
//
// A request with a row limit of n makes rows of the first n elements of that order only, so
// collect keeps a tree to those n: a sample that would not stand before the tree's last
// element (an equal one would go after it) is not cloned at all, and one that does pushes the
// last element out. The tree then holds at most n clones however many samples the road hands
// over, and its replay is the one the whole tree would give. A sample whose clone cannot be
// made is a lost row only when it would have been among those n: the record keeps the value
// of the best-ranked such sample and counts the samples that rank before it, and the replay
// tells the request (vuaxo::RowsNotTaken) when fewer than n do. Without a limit every such
// sample is told at once.
//
// Ownership: the sorted sample owns its sample clone and deletes it; the server (which lives
// as long as the agent) and the filter (which outlives the request's tree) are borrowed.
// Sorted samples are never copied; clearAndDestroy of their tree deletes them. A tree belongs
// to one request on one thread: nothing here locks.
#pragma once

#include "agent/anchors/ZEVSampleCallback.h"
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/runtime/ZEVCollectable.h"

class RWBinaryTree;
class ZEVSample;
class ZEVApplicationServerBase;

class ZEVAgent::SortedSample : public ZEVCollectable {
public:
    // Takes ownership of `sample` (a clone made for the tree).
    SortedSample(const ZEVSample* sample, const ZEVApplicationServerBase* server,
                 const ZEVAgent::ExtendedFilter* filter);
    ~SortedSample() override;
    SortedSample(const SortedSample&) = delete;
    SortedSample& operator=(const SortedSample&) = delete;

    // Negative, 0 or positive; 0 when this sample has no filter. The other object is a
    // SortedSample of the same request.
    int compareTo(const RWCollectable* other) const override;

    const ZEVSample* getSample() const { return sample; }
    const ZEVApplicationServerBase* getAppServer() const { return server; }

    // The sort step of a sample callback: when the record carries a tree, files a sorted
    // sample of a clone of `sample` (with the server and the record's filter) and answers 1;
    // the callback then adds no row. Under a row limit the tree is kept to the limit (see
    // above), and a sample past it is answered 1 without a clone. A sample that cannot be
    // kept (its clone or its sorted sample not allocated) is answered 1 too: without a limit
    // the record's request is told at once that it lost rows (vuaxo::RowsNotTaken), under one
    // the record notes it for the replay (see above). Answers 0 when the record asks for no
    // sorting.
    static int collect(ZEVSampleCallbackParms* parms, const ZEVSample* sample, const ZEVApplicationServerBase* server);

    // The value a sample sorts by under the filter's sort key and value type.
    static long long sortValueOf(const ZEVSample& sample, const ZEVAgent::ExtendedFilter& filter);
    // compareTo of two sort values under the filter's order: 1, 0 or -1, negated for a
    // descending filter.
    static int compareValues(long long mine, long long theirs, const ZEVAgent::ExtendedFilter& filter);

    // The replay of a table agent: hands the tree's samples, smallest first, to `callback`
    // with the record {tableAgent, null, null} (so the callback adds rows), stopping after
    // the filter's row limit when it is not 0, where `collected` is the record the tree was
    // collected with. First its request is told it lost rows when a sample that could not be
    // kept would have been among them. Answers the number of samples handed over. The tree
    // keeps its elements: the caller destroys them (clearAndDestroy).
    static unsigned replay(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter, ZEVSampleCallback callback,
                           const ZEVSampleCallbackParms& collected);
    // The same with the record that collected the tree as the callback's record, which must no
    // longer carry the tree (a table's pass).
    static unsigned replayWith(RWBinaryTree& tree, const ZEVAgent::ExtendedFilter& filter, ZEVSampleCallback callback,
                               ZEVSampleCallbackParms& direct);

private:
    // A sample of sort value `value` the record's tree had no room for (see collect).
    static void noRoomFor(ZEVSampleCallbackParms& parms, long long value);
    // The sort value of this sample by the filter's key and value type.
    long long sortValue() const;

    const ZEVSample* sample;
    const ZEVAgent::ExtendedFilter* filter;
    const ZEVApplicationServerBase* server;
};
