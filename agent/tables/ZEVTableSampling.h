// The sampling path of every sampled table, written once: what a request object's
// TakeSample does (read the request's filter, pre-fill the work row, build the query
// anchor, make one pass per subnode or one history pass, sort and cut where the extended
// filter asks for it) and what its sampleCallback does with each sample (test it, clone it
// into the sorted collection, or number and fill the work row from the column
// declarations and insert it). The table's identity chooses among the road's options
// (ZEVTableDescription::Identity). Also the workload-name builder that several tables'
// callbacks share.
//
// Ownership: takeSample owns the extended filter, the query anchor, the sorted collection
// (whose sorted samples own their clones) and the component-trace entry for the length of
// the call; the entry then passes to the agent's component trace or is deleted. Samples
// handed to sampleCallback are borrowed from their anchors for the length of the call.
//
// Threads and locks: takeSample runs on the framework's request thread and takes no lock
// itself; ZEVAgent::getSamples takes the agent lock (shared) and each server's lock, under
// which sampleCallback runs. The work row belongs to the one request object.
//
// Failures: a subnode whose samples cannot be had is reported (errorGettingSamples) and the
// next subnode is served; a raise inside the call keeps the rows inserted so far, and the
// collection, filter, anchor and trace entry are still released.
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
    // unit and the block's function name must be static texts.
    static void takeSample(const ZEVTableDescription& table, vuaxo& request, int historyFlag,
                           char* workRow, ZEVAgentFrameworkComponentTraceEntry*& traceEntry,
                           ZEVTableRequestState& state, const char* unit, TAV6_Block* traceBlock);
    // sampleCallback of the table's request object; always 0. dumpRow: flag 0x04 of the
    // table's callback is set (each inserted row is dumped in hex).
    static unsigned sampleCallback(const ZEVTableDescription& table, ZEVSampleCallbackParms* parms,
                                   const void* sample, const ZEVApplicationServerBase* server,
                                   char* workRow, ZEVAgentFrameworkComponentTraceEntry* traceEntry,
                                   ZEVTableRequestState* state, bool dumpRow);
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
