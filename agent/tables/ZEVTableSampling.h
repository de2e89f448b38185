// The frame of every table request, written once: what a request object's TakeSample does
// (component-trace entry, "Table entered", the request's filter values and extended filter,
// the pre-filled work row, the walk over the request's subnodes, per pass the sorted
// collection and its replay: under a row limit a tree of sample clones kept to the limit,
// without one the pass's rows spooled with their sort values) for both kinds of row source: the anchor road (the
// table's query anchor, getSamples per pass, and a sampleCallback that tests, numbers and
// fills the row from the column declarations) and a table's own pass (ZEVTablePass.h).
// Every row of either kind goes through ZEVTablePass::add: the framework's filter and
// insertion, the trace copy and the dump. The table's identity chooses among the road's
// options (ZEVTableDescription::Identity). Also the workload-name builder that several
// tables' callbacks share.
//
// Ownership: takeSample owns the extended filter, the query anchor, each pass and its sorted
// tree (whose sorted samples own their clones) or spooled rows, and the component-trace entry for the length
// of the call; the entry then passes to the agent's component trace or is deleted. Samples
// and items handed to the callbacks are borrowed for the length of the call.
//
// Threads and locks: takeSample runs on the framework's request thread and takes no lock
// itself; ZEVAgent::getSamples takes the agent lock (shared) and each server's lock, under
// which sampleCallback runs; a table's own pass takes what its sources take. The work row
// belongs to the one request object.
//
// Failures: a subnode whose samples cannot be had is reported (errorGettingSamples), its
// tree is not replayed, and the next subnode is served; a raise inside the call keeps the
// rows inserted so far, and the trees, filter, anchor and trace entry are still released.
// Rows made but lost on the way (the raise, a sorting pass's rows that its file could not
// give back, a query anchor or a sample clone that could not be allocated) are told to the
// framework (vuaxo::RowsLost), so the answer does not pass for whole. A folder that failed a
// sorting pass's file is told to the operator after the pass, once per folder, as the console
// tells its own.
#pragma once

#include "agent/tables/ZEVTableDescription.h"
#include "platform/rw/RWCString.h"

struct TAV6_Block;
class ZEVAgentFrameworkComponentTraceEntry;
class ZEVApplicationServerBase;
class ZEVSample;
class vuaxo;

// What the road keeps in a request object between its calls: the rows numbered so far (in
// the pass or the request, as the table's row-number column counts) and whether a sorted
// replay runs (its samples were tested and hooked when they were collected).
struct ZEVTableRequestState {
    int rowNumber = 0;
    bool replaying = false;
};

class ZEVTableSampling {
public:
    // TakeSample of the table's request object. The work row is the caller's, of the
    // table's row size; traceEntry is the request object's member, set for the call.
    // traceBlock is TakeSample's own: the recovery environment of the call carries its
    // unit's component and its trace name, so a recovery dump names what the trace names.
    static void takeSample(const ZEVTableDescription& table, vuaxo& request, int historyFlag,
                           char* workRow, ZEVAgentFrameworkComponentTraceEntry*& traceEntry,
                           ZEVTableRequestState& state, TAV6_Block* traceBlock);
    // sampleCallback of the table's request object (the road's); always 0. The record is the
    // pass (ZEVTablePass) that called getSamples or replays its tree.
    static unsigned sampleCallback(const ZEVTableDescription& table, ZEVSampleCallbackParms* parms,
                                   const void* sample, const ZEVApplicationServerBase* server);
    // Fills every column of the row from its source (the direct pass, before AddData);
    // row-number columns get rowNumber.
    static void fillRow(const ZEVTableDescription& table, vuaxo& request, char* row,
                        const ZEVSample* sample, const ZEVApplicationServerBase* server,
                        ZEVSampleCallbackParms* parms, int rowNumber = 0);
    // Hands the row to the request's component-trace entry (when there is one) and, with
    // dumpRow, to the trace as a hex dump, sensitive columns masked in both.
    static void traceRow(const ZEVTableDescription& table, const char* row,
                         ZEVAgentFrameworkComponentTraceEntry* traceEntry, bool dumpRow);
    // The row as traces show it: a copy with every sensitive column masked, or the row
    // itself when the table has none. `copy` is the caller's buffer of the row size.
    static const char* maskedRow(const ZEVTableDescription& table, const char* row, char* copy);

    // first + "," + second in at most width characters: when the whole does not fit, the
    // width less the comma is shared (the first name gets the odd character, a name
    // shorter than its share leaves the rest to the other), the first name loses its front
    // and the second its end, each marked with "..." where it was cut. A share below 3
    // has no room for the dots and is cut without them; a width below 1 gives "".
    static RWCString createWorkloadName(const char* first, const char* second, int width);
};
