// One pass of a table request, and the second kind of row source: a table that fills its
// rows from a pass of its own (log events, product events, the server list, trace files, two
// retrievals into one sorted tree) instead of the anchor road. ZEVTableTemplate.h shows how
// a table declares either kind; this header holds what the own kind is made of.
//
// The frame of a request (ZEVTableSampling::takeSample: component-trace entry, "Table
// entered", the filter values and the extended filter, the pre-filled work row, the walk
// over the request's subnodes, the sorted tree and its replay, and for every row the
// filter, the insertion, the trace copy and the dump) is the same for both kinds. Per pass
// it makes one ZEVTablePass and hands it to the road (getSamples with the table's query
// anchor) or to the table's pass function. The pass is the parameter record of every
// callback it makes (ZEVTablePass::of finds it again), so two retrievals of one pass share
// its sorted tree.
//
// A pass function receives the pass typed for its table (ZEVTablePassOf<Agent, Item>):
// add(item, server) runs the table's row builder (its setRow) on any item type over the
// work row, which holds the request's pre-fill, and hands the row on; while the pass
// collects into a sorted tree (under a row limit), add files a clone of the sample instead
// and the frame builds the rows when it replays the tree; while it spools (without one), add
// builds the row and keeps it with its sort value, and the frame hands the rows on in order. Its other facilities are the untyped pass's, reached
// with ->: the filter values, the history flag, the extended filter, the subnode, getSamples
// and the error path of a failed retrieval. A row-number column (zevcol::rowNumber) of a
// table with its own pass is numbered by the frame after the row builder, as on the road.
//
// Pass shapes (ZEVTableRowSource): the walk, one pass per subnode of the request with a
// history request making one pass for its ORIGINNODE value (as the road), one pass per
// subnode whatever the request, or one pass per request without a subnode; and what is
// taken of PARMA: nothing (no extended filter is read), a row limit and an order without a
// sort column (add answers false, and makes no row, once the limit is reached), or all of
// it (sort column, order, row limit, new-sample wish), which needs items that are samples.
//
// A pushed table (ZEV_TABLE_PUSHED in its header) gets the static emitEvent(item, server):
// the row is built on the caller's stack, zeroed, by the same row builder, so a pushed row
// and a pulled row of one event are byte for byte the same (a pushed table's row builder
// writes every column, leaving nothing of a pull's pre-fill), and offered through
// EventArrived to every open request. It answers 0 when every request took the row (also when none is open
// and when the table is not registered yet), 45 when a dispatch failed; the other requests
// still receive the row. It may be called from any thread, also while the caller holds its
// own samples lock, and takes no agent or server lock, only the table manager's lock (after
// the caller's). ZEVTablePushRecord.h states what a request gets when a push and its
// TakeSample meet.
//
// Ownership: the frame owns the pass, its sorted tree (and the sample clones in it) or its
// spooled rows, and the extended filter; the pass borrows the request, the filter values and the work row for one
// pass. Items handed to add are borrowed for the call. Threads and locks: a pass runs on the
// request's thread and takes no lock itself; a retrieval's callbacks run under the locks of
// the source they read (the server's, the log file's, the collector's).
#pragma once

#include "agent/anchors/ZEVSampleCallback.h"
#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/tables/ZEVTablePushRecord.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

class RWBinaryTree;
class RWCString;
class ZEVAgentFrameworkComponentTraceEntry;
class ZEVApplicationServerBase;
class ZEVResourceAnchor;
class ZEVSample;
class ZEVTableFilterValues;
class ZEVTablePass;
struct ZEVTableDescription;
struct ZEVTableRequestState;
class vuaxo;

// What a table with its own pass declares in place of the anchor road (made by
// ZEV_TABLE_DEFINE_PASS from the table's ZEVTableOwnSource).
struct ZEVTableRowSource {
    enum Walk {
        SubnodesOrHistory,  // per subnode; a history request makes one pass for ORIGINNODE
        EverySubnode,       // per subnode of the request, history request or not
        OncePerRequest      // one pass, no subnode
    };
    enum Parma {
        ParmaNotTaken,  // no extended filter is read: no order, no limit
        ParmaRowLimit,  // ROWS limits the rows a pass hands on, ORDER is the pass's to read
        ParmaWhole      // COLUMN sorts each pass's samples, ROWS cuts the sorted replay
    };
    Walk walk;
    Parma parma;
    void (*pass)(ZEVTablePass& pass);
    // The table's row builder over an item as add erased it; null: the columns' sources.
    void (*build)(char* row, const void* item, const ZEVApplicationServerBase* server);
    // Hands each sample of a sorted tree's replay to add (the sample made an item again).
    ZEVSampleCallback replayEach;
    // The request's push record; null for a table that is not pushed.
    ZEVTablePushRecord* (*pushRecord)(vuaxo& request);
};

class ZEVTableSortedRows;

class ZEVTablePass : public ZEVSampleCallbackParms {
public:
    // What the frame gives every pass of one request.
    struct Frame {
        const ZEVTableDescription* table;
        vuaxo* request;
        const ZEVTableFilterValues* filters;
        int historyFlag;
        ZEVAgent::ExtendedFilter* extended;
        ZEVAgent::_SampleType sampleKind;     // by the table's sample policy
        ZEVAgent::_GetNewSample newSample;    // by the table's new-sample policy
        char* workRow;
        ZEVAgentFrameworkComponentTraceEntry* traceEntry;
        bool dumpRow;
        ZEVTableRequestState* state;
        ZEVTablePushRecord* pushRecord;
    };

    // A sorting pass collects into `sorted` (under a row limit: a tree of sample clones kept
    // to the limit) or into `spooled` (without one: the rows, built as their samples come);
    // a direct pass has neither.
    ZEVTablePass(const Frame& frame, const char* subnode, RWBinaryTree* sorted,
                 ZEVTableSortedRows* spooled = nullptr);
    ZEVTablePass(const ZEVTablePass&) = delete;
    ZEVTablePass& operator=(const ZEVTablePass&) = delete;

    // The pass whose callback record `parms` is (every record the pass hands out is itself).
    static ZEVTablePass& of(ZEVSampleCallbackParms* parms) { return *static_cast<ZEVTablePass*>(parms); }

    // ---- the request --------------------------------------------------------------------
    vuaxo& request() const { return *tableAgent; }
    // The request's filter values (0 ORIGINNODE, 1 SERVER_NAM, then the table's filter
    // columns), as the query-anchor builders read them.
    const ZEVTableFilterValues& filters() const { return *frame_.filters; }
    int historyFlag() const { return frame_.historyFlag; }
    // Null when the request has no PARMA or the table does not take it.
    const ZEVAgent::ExtendedFilter* extended() const { return frame_.extended; }
    // PARMA's row limit (0: none) and order.
    unsigned rowLimit() const;
    bool ascending() const;
    // The subnode of this pass; null in a pass made once per request.
    const char* subnode() const { return subnode_; }
    char* workRow() const { return frame_.workRow; }

    // ---- retrievals ---------------------------------------------------------------------
    // The sample kind and the new-sample flag the road would pass, by the table's policies
    // (by default: historical samples for a history request, PARMA's new-sample wish).
    ZEVAgent::_SampleType sampleKind() const { return frame_.sampleKind; }
    ZEVAgent::_GetNewSample newSample() const { return frame_.newSample; }
    // ZEVAgent::getSamples on this pass's subnode (or the one given) with this pass as the
    // record: while the pass sorts, what the callback adds goes into the pass's tree. 7
    // without an agent.
    unsigned getSamples(ZEVSampleCallback callback, const ZEVResourceAnchor& query,
                        ZEVAgent::_SampleType kind, ZEVAgent::_GetNewSample newSample);
    unsigned getSamples(const char* subnode, ZEVSampleCallback callback, const ZEVResourceAnchor& query,
                        ZEVAgent::_SampleType kind, ZEVAgent::_GetNewSample newSample);
    // A failed retrieval: ZEVAgent::errorGettingSamples for this pass's subnode with the
    // table's sample type (or the one given); the frame then does not replay the tree.
    void errorGettingSamples(unsigned rc);
    void errorGettingSamples(unsigned rc, int sampleType);
    bool failed() const { return failed_; }

    // ---- rows ---------------------------------------------------------------------------
    // One item: into the sorted tree while the pass sorts (`sample` is the item as a sample,
    // null for other items), or its row into the spooled rows; else the row builder fills the
    // work row from it and the row goes on (unless a push of this TakeSample delivered the
    // same row already). False once the row limit is reached: the item then makes no row.
    bool add(const void* item, const ZEVSample* sample, const ZEVApplicationServerBase* server);
    // Whether the row limit still admits a row.
    bool wantsMore() const;
    // Whether the frame replays the sorted tree (its samples were tested when collected).
    bool replaying() const;

    // The frame's: the sorted tree in order, each sample to `each` with this pass as a record
    // that no longer sorts, up to the row limit; or the spooled rows in order, each numbered
    // and handed on as a direct pass hands its rows.
    void replay(ZEVSampleCallback each);

private:
    // The work row from the item as the row builder or the columns make it.
    void build(const void* item, const ZEVSample* sample, const ZEVApplicationServerBase* server, int rowNumber);
    void handOn();

    Frame frame_;
    const char* subnode_;
    ZEVTableSortedRows* spooled_;
    unsigned handed_ = 0;
    bool failed_ = false;
};

// The pass as a table's pass function sees it: typed for its request object and its items.
template <class Agent, class Item>
class ZEVTablePassOf {
public:
    using Row = std::remove_pointer_t<decltype(Agent::workRow)>;

    explicit ZEVTablePassOf(ZEVTablePass& pass) : pass_(&pass) {}
    // The pass of a callback record, typed.
    static ZEVTablePassOf of(ZEVSampleCallbackParms* parms) { return ZEVTablePassOf(ZEVTablePass::of(parms)); }

    Agent& agent() const { return static_cast<Agent&>(pass_->request()); }
    Row& workRow() const { return *reinterpret_cast<Row*>(pass_->workRow()); }
    bool add(const Item* item, const ZEVApplicationServerBase* server) const {
        return pass_->add(item, asSample(item), server);
    }
    // A callback that adds every item a retrieval hands it (a retrieval hands samples).
    static unsigned addEach(ZEVSampleCallbackParms* parms, const void* item,
                            const ZEVApplicationServerBase* server) {
        of(parms).add(fromCallback(item), server);
        return 0;
    }
    ZEVTablePass* operator->() const { return pass_; }
    ZEVTablePass& untyped() const { return *pass_; }

private:
    static const ZEVSample* asSample(const Item* item) {
        if constexpr (std::is_base_of<ZEVSample, Item>::value)
            return item;
        else
            return nullptr;
    }
    static const Item* fromCallback(const void* item) {
        if constexpr (std::is_base_of<ZEVSample, Item>::value)
            return static_cast<const Item*>(static_cast<const ZEVSample*>(item));
        else
            return static_cast<const Item*>(item);
    }

    ZEVTablePass* pass_;
};

// A table's own row source as it declares it: the walk, what it takes of PARMA, its pass
// function and its row builder. Without a row builder (nullptr) the pass's items are samples
// and add fills each row from the column declarations, as the road does (computed columns
// then reach the request object through their context).
//
// Whether there is a row builder is settled by the form of the declaration (a function or
// nullptr), not by comparing the builder's address: that comparison is no constant before
// the builder is defined under some compilers' checks, and the builder may well be defined
// after the table.
template <class Agent, class Item>
struct ZEVTableOwnSource {
    using AgentType = Agent;
    using ItemType = Item;
    using Row = typename ZEVTablePassOf<Agent, Item>::Row;
    using Pass = void (*)(ZEVTablePassOf<Agent, Item>& pass);
    using Builder = void (*)(Row* row, const Item* item, const ZEVApplicationServerBase* server);

    constexpr ZEVTableOwnSource(ZEVTableRowSource::Walk walk, ZEVTableRowSource::Parma parma, Pass pass,
                                Builder setRow)
        : walk(walk), parma(parma), pass(pass), setRow(setRow), hasRowBuilder(true) {}
    constexpr ZEVTableOwnSource(ZEVTableRowSource::Walk walk, ZEVTableRowSource::Parma parma, Pass pass,
                                std::nullptr_t)
        : walk(walk), parma(parma), pass(pass), setRow(nullptr), hasRowBuilder(false) {}

    ZEVTableRowSource::Walk walk;
    ZEVTableRowSource::Parma parma;
    Pass pass;
    Builder setRow;
    bool hasRowBuilder;
};

// The row source of a table's request object: null (the anchor road) unless the table's
// ZEV_TABLE_DEFINE_PASS specialises it.
template <class Agent>
struct ZEVTableRowSourceOf {
    static constexpr const ZEVTableRowSource* get() { return nullptr; }
};

template <class Agent, class = void>
struct ZEVTableIsPushed : std::false_type {};
template <class Agent>
struct ZEVTableIsPushed<Agent, std::void_t<typename Agent::PushedItem>> : std::true_type {};

// The push record of a pushed table's request object (null for any other table).
template <class Agent>
ZEVTablePushRecord* ZEVTablePushRecordOf(vuaxo& request) {
    if constexpr (ZEVTableIsPushed<Agent>::value)
        return &static_cast<Agent&>(request).pushRecord;
    else
        return nullptr;
}

// ---- declaring a table with its own pass ---------------------------------------------------

// In the table's header, among the request object's members (the third argument of
// ZEV_TABLE_CLASSES): the table is pushed with items of type Item.
#define ZEV_TABLE_PUSHED(Item)                                                                     \
    using PushedItem = Item;                                                                       \
    ZEVTablePushRecord pushRecord;                                                                 \
    static unsigned emitEvent(const Item* item, const ZEVApplicationServerBase* server);

// In the table's source, in place of ZEV_TABLE_DEFINE: `source` is the table's
// ZEVTableOwnSource. A pushed table uses ZEV_TABLE_DEFINE_PUSHED.
#define ZEV_TABLE_DEFINE_PASS(t, T, COLUMNS, identity, filterColumns, extraKeywords, source)       \
    static_assert(!ZEVTableIsPushed<zev_##t##_agent>::value,                                       \
                  #T " is declared pushed: define it with ZEV_TABLE_DEFINE_PUSHED");               \
    ZEV_TABLE_OWN_SOURCE(t, T, COLUMNS, identity, filterColumns, extraKeywords, source)

#define ZEV_TABLE_DEFINE_PUSHED(t, T, COLUMNS, identity, filterColumns, extraKeywords, source)     \
    static_assert(ZEVTableIsPushed<zev_##t##_agent>::value,                                        \
                  #T " is not declared pushed: add ZEV_TABLE_PUSHED to its request object");       \
    static_assert((source).hasRowBuilder, #T " is pushed, so it needs its row builder");           \
    ZEV_TABLE_OWN_SOURCE(t, T, COLUMNS, identity, filterColumns, extraKeywords, source)            \
    unsigned zev_##t##_agent::emitEvent(const PushedItem* item,                                    \
                                        const ZEVApplicationServerBase* server) {                  \
        ZEV_ENTRY("zev_" #t "_agent::emitEvent", ZEV_PUBLIC);                                      \
        zev_##t##_data_t row;                                                                      \
        std::memset(&row, 0, sizeof row);                                                          \
        (source).setRow(&row, item, server);                                                       \
        ZEV_RETURN(zev_##t##_manager::EventArrived(&row, 1) == 0                                   \
                       ? 0u                                                                        \
                       : static_cast<unsigned>(ZEVReturnCode::DOVFrameworkErrorHandlingEvent));    \
    }

// A table that is not pushed and gives its keyword rows whole (as ZEV_TABLE_DEFINE_KEYWORDS).
#define ZEV_TABLE_DEFINE_PASS_KEYWORDS(t, T, COLUMNS, identity, filterColumns, keywordRows, source) \
    static_assert(!ZEVTableIsPushed<zev_##t##_agent>::value,                                       \
                  #T " is declared pushed: define it with ZEV_TABLE_DEFINE_PUSHED");               \
    ZEV_TABLE_ROW_SOURCE(t, T, source)                                                             \
    ZEV_TABLE_DEFINE_KEYWORDS(t, T, COLUMNS, identity, filterColumns, keywordRows)                 \
    ZEV_TABLE_NO_QUERY_ANCHOR(t)

// What all make: the row source the frame finds, then the table as ZEV_TABLE_DEFINE makes
// it (with a query-anchor builder the own kind never calls).
#define ZEV_TABLE_OWN_SOURCE(t, T, COLUMNS, identity, filterColumns, extraKeywords, source)        \
    ZEV_TABLE_ROW_SOURCE(t, T, source)                                                             \
    ZEV_TABLE_DEFINE(t, T, COLUMNS, identity, filterColumns, extraKeywords)                        \
    ZEV_TABLE_NO_QUERY_ANCHOR(t)

#define ZEV_TABLE_NO_QUERY_ANCHOR(t)                                                               \
    ZEVResourceAnchor* zev_##t##_agent::buildQueryAnchor(const ZEVTableFilterValues&) {           \
        return nullptr;                                                                            \
    }

#define ZEV_TABLE_ROW_SOURCE(t, T, source)                                                         \
    static_assert(std::is_same<typename std::remove_cv_t<decltype(source)>::AgentType, zev_##t##_agent>::value,      \
                  "the own source of " #T " is declared for another table");                       \
    static_assert((source).parma != ZEVTableRowSource::ParmaWhole ||                               \
                      std::is_base_of<ZEVSample, typename std::remove_cv_t<decltype(source)>::ItemType>::value,      \
                  #T " takes PARMA whole, so its items must be samples to be sorted");             \
    static_assert((source).hasRowBuilder ||                                                        \
                      std::is_base_of<ZEVSample, typename std::remove_cv_t<decltype(source)>::ItemType>::value,      \
                  #T " fills its rows from its columns, so its items must be samples");            \
    template <>                                                                                    \
    struct ZEVTableRowSourceOf<zev_##t##_agent> {                                                  \
        using Item = typename std::remove_cv_t<decltype(source)>::ItemType;                                          \
        using Pass = ZEVTablePassOf<zev_##t##_agent, Item>;                                        \
        static void pass(ZEVTablePass& untyped) {                                                  \
            Pass typed(untyped);                                                                   \
            (source).pass(typed);                                                                  \
        }                                                                                          \
        static void build(char* row, const void* item, const ZEVApplicationServerBase* server) {  \
            (source).setRow(reinterpret_cast<zev_##t##_data_t*>(row),                              \
                            static_cast<const Item*>(item), server);                               \
        }                                                                                          \
        static constexpr ZEVTableRowSource value{                                                  \
            (source).walk, (source).parma, &pass, (source).hasRowBuilder ? &build : nullptr, &Pass::addEach, \
            ZEVTableIsPushed<zev_##t##_agent>::value ? &ZEVTablePushRecordOf<zev_##t##_agent>      \
                                                     : nullptr};                                   \
        static constexpr const ZEVTableRowSource* get() { return &value; }                         \
    };
