// The one template of an attribute table. A table is a short declaration:
//
// In its header, the columns in order, one line each (name, CHAR, INT or PAD, width, offset,
// source), reusing the prefix and suffix groups, and the classes:
//
//     #define ZEVAPPSRV_COLUMNS(X)                        (each line ends with a backslash)
//         ZEV_PREFIX_A(X)
//         X(sessm_il, INT, 4, 660, zevcol::value(58))
//         X(rte_screat, INT, 4, 712, zevcol::rate(65))
//         X(as_cpup, INT, 4, 916, zevcol::computed(cpuPercent))
//     ZEV_TABLE_CLASSES(zevappsrv, ZEVAPPSRV_COLUMNS, int overviewSessions = -1;)
//
// A table that ends with iltype and six reserved columns ends its list with
// ZEV_ILTYPE_RESERVED(X, <iltype>, <offset>) (iltype at the offset, dummy_1 to dummy_6
// after it); ZEV_RESERVED_6(X, <offset>) is the six reserved columns alone.
//
// Sources (zevcol::, see ZEVTableColumn.h): value(key), rate(key), percent(key),
// stringKey(key), javaTimeStamp(key) (a 16-character stamp of a Java time, blank for -1),
// rowNumber(zevcol::PerPass or zevcol::PerRequest) (1, 2, 3 ... for the rows a request
// builds, counted before the framework's filter, in the sorted order of a replay), the
// prefix sources, constant(n), reserved(), computed(function), notWritten(). Flags follow
// a source: zevcol::value(5).noneAsZero() (shows -1 as 0, still a sort column),
// zevcol::stringKey(7).sensitive() (masked in the component trace and every row dump, kept
// in the row), zevcol::stringKey(7).zeroFilled() (text padded with zero bytes, not blanks).
// A padding entry is a row member that is no column: X(pad_1, PAD, 2, 1022, zevcol::padding());
// the layout check sees its bytes (zeroed in every row), no listing shows it.
//
// The third argument (may be empty) adds members to the request object zev_<t>_agent.
// A computed column's function gets a ZEVTableRowContext: the request object (as the
// table's agent class, with those members), the row, the sample, its server, and
// nestedQuery for the further queries of the same server some tables make per row.
//
// In its source, first ZEV_TRACE_UNIT with the trace component of the table's agent unit,
// which its TakeSample traces and opens its recovery environment under (the component the
// table's unit is known by, such as "ZEV08AGT" for ZEVTHREAD; the table id where no component
// is named for the unit). After it the identity (with its options), the filter columns
// after ORIGINNODE and SERVER_NAM, the keyword rows of keys no column shows, the functions
// of computed columns, the query-anchor builder, and one line that makes the rest:
//
//     constexpr auto identity = ZEVTableDescription::Identity{
//         "@(#) AXO: ZEV.ZEVAPPSRV, version: 0417 on 04/19/04 10:39:08",
//         1 /* sample type */, 1020 /* row size */, 20 /* allocation default */,
//         ZEVTableDescription::SortOnKey};
//     constexpr std::array<const char*, 0> filterColumns{};
//     constexpr std::array<ZEVAgent::_KeywordTable, 0> extraKeywords{};
//     ZEV_TABLE_DEFINE(zevappsrv, ZEVAPPSRV, ZEVAPPSRV_COLUMNS, identity, filterColumns,
//                      extraKeywords)
//     ZEVResourceAnchor* zev_zevappsrv_agent::buildQueryAnchor(const ZEVTableFilterValues& f) {
//         return new ZEVAppServerAnchor(f.text(1));
//     }
//
// The query-anchor builder reads the filter values (0 ORIGINNODE, 1 SERVER_NAM, then the
// filter columns in order): text(i) ("" when absent), integer(i) (the number, or the
// table's absent integer), given(i).
//
// Options of the sampling road, each defaulting to the behaviour above, chained on the
// identity:
//
//     constexpr auto identity = ZEVTableDescription::Identity{"@(#) ...", 53, 636, 20,
//                                                             ZEVTableDescription::SortOnKey}
//         .withSamples(ZEVTableDescription::AlwaysCurrent)         default ByHistoryFlag
//         .withNewSample(ZEVTableDescription::OneUnlessSituation)  default NewSampleOfParma;
//                                                  also AlwaysZero, AlwaysOne
//         .withAbsentInteger(0)                    default -1: an integer filter not given
//         .withEntryName("ZEVMCCMW")               component-trace entry (default table id)
//         .withEnteredName("ZEVMCCMW")             "<name> Table entered" (default table id)
//         .withDumpName("zevmccmw")                "Next <name> record emitted follows: "
//         .withTakeSampleName("TakeSample")        TakeSample's trace and recovery function
//                                                  name (default "zev_<t>_agent :: TakeSample")
//         .withBindingComponent("DOV130")          trace component of the binding classes
//                                                  (default the unit's)
//         .withSampleTest(&keepSample)             bool(vuaxo&, const ZEVSample&, server):
//                                                  false drops the sample, before sorting
//         .withHistoryFilter(&historyFilter)       ZEVAgent::ExtendedFilter*(): the filter
//                                                  of a history request without PARMA
//         .withSampleHook(&traceSample)            void(vuaxo&, const ZEVSample&, server):
//                                                  each sample of the table's type
//
// With NewSampleOfParma a pass passes the PARMA filter's flag (0 without one); AlwaysZero
// and AlwaysOne ignore it; OneUnlessSituation passes 1, or 0 for a request serving a
// situation, and an extended filter (the history filter included) replaces it.
//
// A table that does not read one sample type through the anchor road declares its own pass
// and row builder instead of the query-anchor builder (ZEVTablePass.h); its columns are
// written by the row builder (zevcol::notWritten()). In its header, after the classes,
//
//     void setRow(zev_zevaserr_data_t* row, const ZEVLogEventSample* event,
//                 const ZEVApplicationServerBase* server);
//
// with ZEV_TABLE_PUSHED(ZEVLogEventSample) among the request object's members when the
// table is pushed (it then has the static emitEvent(event, server), which answers 0 or 45).
// In its source, the pass, its shape and one line:
//
//     using Pass = ZEVTablePassOf<zev_zevaserr_agent, ZEVLogEventSample>;
//     void zevaserrPass(Pass& pass) {
//         unsigned rc = ZEVAgent::getAgent()->getLogFileSamples(&Pass::addEach,
//                                                               &pass.untyped(), pass->subnode());
//         if (rc != 0) pass->errorGettingSamples(rc);
//     }
//     constexpr ZEVTableOwnSource<zev_zevaserr_agent, ZEVLogEventSample> source{
//         ZEVTableRowSource::EverySubnode, ZEVTableRowSource::ParmaNotTaken, &zevaserrPass,
//         &setRow};
//     ZEV_TABLE_DEFINE_PUSHED(zevaserr, ZEVASERR, ZEVASERR_COLUMNS, identity, filterColumns,
//                             extraKeywords, source)
//
// (ZEV_TABLE_DEFINE_PASS for a table that is not pushed, ZEV_TABLE_DEFINE_PASS_KEYWORDS
// for one that gives its keyword rows whole; a null row builder fills the rows of sample
// items from the columns' sources, as the road does). The pass calls pass.add(item,
// server) for each item, or hands Pass::addEach to a retrieval; the frame around it (trace
// entry, "Table entered", filter values, pre-fill, subnode walk, history flag, PARMA, sorted
// replay, dumps, AddData) is the same as the road's.
//
// The keyword table lists the extra rows first, then the value, rate and percent columns in
// column order; a table whose sort columns stand in another order names them all, extra
// rows included, in a std::array<const char*, K> given to ZEV_TABLE_DEFINE_ORDERED as a
// seventh argument (checked at compile time: each once, none missing). A table whose
// keyword rows are not those of its columns (a sort column without a row, a row whose key
// differs from its column's, a row for a key no column shows) gives them all, in order:
//
//     constexpr std::array<ZEVAgent::_KeywordTable, 2> keywords{{{"num_alloc", 1003, 0},
//                                                                {"rte_heap", 1005, 1}}};
//     ZEV_TABLE_DEFINE_KEYWORDS(zevhusum, ZEVHUSUM, ZEVHUSUM_COLUMNS, identity, filters,
//                               keywords)
//
// Each table belongs to one group (ZEVTableGroup.h): one line X(<t>) in the group's list
// registers it, lets tests release its manager and puts it in the group's golden listing.
//
// What it gives, under the names the framework and the rest of the agent use:
// zev_<t>_data_t (the row record, checked at compile time against every declared offset
// and width, with integers on multiples of 4 and the declared row size), zev_<t>_manager
// (CreateVuaxo, static EventArrived, AddDataToEvent), zev_<t>_base (PrintSelf, NumColumns,
// GetColumnInfo, ColumnIsException, AddData, IsRowException, GetRow, CheckDataIndex and one
// _get_value_<column> per column), zev_<t>_agent (TakeSample, sampleCallback, KeywordTable),
// zev_<t>_init, zev_<t>_entry (its line in a group) and the globals zev_<t>_application,
// zev_<t>_table, zev_<t>_ident and zev_<t>_static_manager.
// The work is done by ZEVTableBinding, ZEVTableSampling and ZEVTablePass.
//
// _get_value_<column>(i) for an index that CheckDataIndex rejects answers null (character
// columns) or -1 (integer columns).
//
// Threads: the request objects are used by the framework's request thread; EventArrived
// and emitEvent may be called from any thread (the manager's lock serialises pushes) and
// read the static manager atomically, so a push racing the table's registration sees either
// no table or the whole manager. ZEVTablePushRecord.h states what a request of a pushed
// table gets when a push meets its TakeSample.
#pragma once

#include "agent/core/ZEVAgent.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/tables/ZEVTableBinding.h"
#include "agent/tables/ZEVTableColumn.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/tables/ZEVTableGroup.h"
#include "agent/tables/ZEVTablePass.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/ColumnInfo.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <new>

class ContextInfo;
class RequestDetail;
class RWCString;
class ZEVAgentFrameworkComponentTraceEntry;
class ZEVApplicationServerBase;
class ZEVResourceAnchor;

// ---- prefix groups: the five columns every sampled table begins with --------------------

#define ZEV_PREFIX_A(X)                                                                            \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 256, 128, zevcol::serverName())                                            \
    X(node_name, CHAR, 256, 384, zevcol::systemName())                                             \
    X(sdate_time, CHAR, 16, 640, zevcol::sampleTime())                                             \
    X(int_time, INT, 4, 656, zevcol::sampleInterval())

// Prefix A without int_time: the table declares its own integer column at offset 656.
#define ZEV_PREFIX_A_MINUS(X)                                                                      \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 256, 128, zevcol::serverName())                                            \
    X(node_name, CHAR, 256, 384, zevcol::systemName())                                             \
    X(sdate_time, CHAR, 16, 640, zevcol::sampleTime())

#define ZEV_PREFIX_B(X)                                                                            \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(server_nam, CHAR, 256, 128, zevcol::serverName())                                            \
    X(node_name, CHAR, 128, 384, zevcol::systemName())                                             \
    X(sdate_time, CHAR, 16, 512, zevcol::sampleTime())                                             \
    X(int_time, INT, 4, 528, zevcol::sampleInterval())

// The server name stands after the interval.
#define ZEV_PREFIX_C(X)                                                                            \
    X(originnode, CHAR, 128, 0, zevcol::subnodeName())                                             \
    X(node_name, CHAR, 128, 128, zevcol::systemName())                                             \
    X(sdate_time, CHAR, 16, 256, zevcol::sampleTime())                                             \
    X(int_time, INT, 4, 272, zevcol::sampleInterval())                                             \
    X(server_nam, CHAR, 256, 276, zevcol::serverName())

// ---- suffix groups: columns many tables end with -------------------------------------------

// Six reserved columns dummy_1 to dummy_6 from `offset` on.
#define ZEV_RESERVED_6(X, offset)                                                                  \
    X(dummy_1, INT, 4, (offset), zevcol::reserved())                                               \
    X(dummy_2, INT, 4, (offset) + 4, zevcol::reserved())                                           \
    X(dummy_3, INT, 4, (offset) + 8, zevcol::reserved())                                           \
    X(dummy_4, INT, 4, (offset) + 12, zevcol::reserved())                                          \
    X(dummy_5, INT, 4, (offset) + 16, zevcol::reserved())                                          \
    X(dummy_6, INT, 4, (offset) + 20, zevcol::reserved())

// The instrumentation-level type at `offset`, then the six reserved columns.
#define ZEV_ILTYPE_RESERVED(X, iltypeValue, offset)                                                \
    X(iltype, INT, 4, (offset), zevcol::constant(iltypeValue))                                     \
    ZEV_RESERVED_6(X, (offset) + 4)

// ---- what one column line becomes --------------------------------------------------------

#define ZEV_COLUMN_TYPE_CHAR COLUMNINFO_TYPE_CHAR
#define ZEV_COLUMN_TYPE_INT COLUMNINFO_TYPE_INTEGER
#define ZEV_COLUMN_TYPE_PAD ZEVTableDescription::PaddingType

#define ZEV_ROW_MEMBER_CHAR(name, width) char name[width];
#define ZEV_ROW_MEMBER_INT(name, width) int name;
#define ZEV_ROW_MEMBER_PAD(name, width) char name[width];
#define ZEV_ROW_MEMBER(name, kind, width, offset, source) ZEV_ROW_MEMBER_##kind(name, width)

#define ZEV_ROW_GETTER_CHAR(name)                                                                  \
    char* _get_value_##name(int index) {                                                           \
        return CheckDataIndex(index) ? GetRow(index)->name : nullptr;                              \
    }
#define ZEV_ROW_GETTER_INT(name)                                                                   \
    long _get_value_##name(int index) {                                                            \
        return CheckDataIndex(index) ? static_cast<long>(GetRow(index)->name) : -1L;               \
    }
#define ZEV_ROW_GETTER_PAD(name)
#define ZEV_ROW_GETTER(name, kind, width, offset, source) ZEV_ROW_GETTER_##kind(name)

#define ZEV_ROW_CHECK(name, kind, width, offset, source)                                           \
    static_assert(offsetof(Row, name) == (offset), "column " #name " is not at its offset");       \
    static_assert(sizeof(Row::name) == (width), "column " #name " is not of its width");

// Every row member, padding included, for the layout checks.
#define ZEV_LAYOUT_ENTRY(name, kind, width, offset, source)                                        \
    ZEVTableColumn{#name, (offset), (width), ZEV_COLUMN_TYPE_##kind, source},
// The columns: every member but padding.
#define ZEV_COLUMN_ENTRY_CHAR(name, width, offset, source)                                         \
    ZEVTableColumn{#name, (offset), (width), COLUMNINFO_TYPE_CHAR, source},
#define ZEV_COLUMN_ENTRY_INT(name, width, offset, source)                                          \
    ZEVTableColumn{#name, (offset), (width), COLUMNINFO_TYPE_INTEGER, source},
#define ZEV_COLUMN_ENTRY_PAD(name, width, offset, source)
#define ZEV_COLUMN_ENTRY(name, kind, width, offset, source)                                        \
    ZEV_COLUMN_ENTRY_##kind(name, width, offset, source)

// ---- the classes (in the table's header) --------------------------------------------------

#define ZEV_TABLE_CLASSES(t, COLUMNS, ...)                                                         \
    struct zev_##t##_data_t {                                                                      \
        COLUMNS(ZEV_ROW_MEMBER)                                                                    \
    };                                                                                             \
                                                                                                   \
    class zev_##t##_manager : public TableManager {                                                \
    public:                                                                                        \
        zev_##t##_manager(const char* application, const char* table);                             \
        vuaxo* CreateVuaxo(RequestDetail* request, ContextInfo* context) override;                 \
        static unsigned long EventArrived(zev_##t##_data_t* rows, int count);                      \
        unsigned long AddDataToEvent(zev_##t##_data_t* rows, int count);                           \
    };                                                                                             \
                                                                                                   \
    class zev_##t##_base : public vuaxo {                                                          \
    public:                                                                                        \
        zev_##t##_base(RequestDetail* request, ContextInfo* context, TableManager* manager);       \
        ~zev_##t##_base() override;                                                                \
        void PrintSelf() override;                                                                 \
        unsigned long NumColumns() override;                                                       \
        unsigned long GetColumnInfo(ColumnInfo* info, int index) override;                         \
        unsigned long ColumnIsException(char* row, char* column, _IntfOper oper,                   \
                                        char* value) override;                                     \
        virtual unsigned long AddData(zev_##t##_data_t* rows, int count);                          \
        unsigned long IsRowException(zev_##t##_data_t* row);                                       \
        zev_##t##_data_t* GetRow(int index);                                                       \
        int CheckDataIndex(int index);                                                             \
        COLUMNS(ZEV_ROW_GETTER)                                                                    \
    };                                                                                             \
                                                                                                   \
    class zev_##t##_agent : public zev_##t##_base {                                                \
    public:                                                                                        \
        zev_##t##_agent(RequestDetail* request, ContextInfo* context, TableManager* manager);      \
        ~zev_##t##_agent() override;                                                               \
        void TakeSample() override;                                                                \
        void TakeSampleConstructor();                                                              \
        void TakeSampleDestructor();                                                               \
        static unsigned sampleCallback(ZEVAgent::_sampleCallbackParms* parms, const void* sample,  \
                                       const ZEVApplicationServerBase* server);                    \
        /* The table's query anchor; defined by the table. */                                      \
        static ZEVResourceAnchor* buildQueryAnchor(const ZEVTableFilterValues& filterValues);      \
        static const ZEVAgent::_KeywordTable* const KeywordTable;                                  \
                                                                                                   \
        int historyFlag = 0;                                                                       \
        zev_##t##_data_t* workRow = nullptr;                                                       \
        ZEVAgentFrameworkComponentTraceEntry* traceEntry = nullptr;                                \
        ZEVTableRequestState sampling;                                                             \
        __VA_ARGS__                                                                                \
    };                                                                                             \
                                                                                                   \
    unsigned long zev_##t##_init();                                                                \
    extern const char* zev_##t##_application;                                                      \
    extern const char* zev_##t##_table;                                                            \
    extern const char* zev_##t##_ident;                                                            \
    extern std::atomic<zev_##t##_manager*> zev_##t##_static_manager;                              \
    extern const ZEVTableEntry zev_##t##_entry;

// ---- the definitions (in the table's source, after ZEV_TRACE_UNIT) ------------------------

#define ZEV_TABLE_DEFINE(t, T, COLUMNS, identity, filterColumns, extraKeywords)                    \
    ZEV_TABLE_DEFINE_ORDERED(t, T, COLUMNS, identity, filterColumns, extraKeywords,                \
                             ZEVTableDescription::DefaultKeywordOrder)

// Keyword rows derived from the columns (extra rows first, or in the given order).
#define ZEV_TABLE_DEFINE_ORDERED(t, T, COLUMNS, identity, filterColumns, extraKeywords,            \
                                 keywordOrder)                                                     \
    ZEV_TABLE_LAYOUT(t, T, COLUMNS, identity)                                                      \
    static_assert(ZEVTableDescription::keywordOrderIsComplete(zev_##t##_columns, (extraKeywords), \
                                                              (keywordOrder)),                     \
                  "the keyword order of " #T " does not name each sort column once");             \
    namespace {                                                                                    \
    constexpr auto zev_##t##_keywords = ZEVTableDescription::buildKeywordTable<                    \
        ZEVTableDescription::keywordColumnCount(zev_##t##_columns) + (extraKeywords).size() + 1>(  \
        zev_##t##_columns, (extraKeywords), (keywordOrder));                                       \
    }                                                                                              \
    ZEV_TABLE_BODY(t, T, identity, filterColumns)

// Keyword rows given whole, in order; their keys need no column.
#define ZEV_TABLE_DEFINE_KEYWORDS(t, T, COLUMNS, identity, filterColumns, keywordRows)             \
    ZEV_TABLE_LAYOUT(t, T, COLUMNS, identity)                                                      \
    static_assert(ZEVTableDescription::keywordRowsFit(keywordRows),                                \
                  "a keyword row of " #T " is unnamed, named twice or of no kind");                \
    namespace {                                                                                    \
    constexpr auto zev_##t##_keywords = ZEVTableDescription::explicitKeywordTable(keywordRows);    \
    }                                                                                              \
    ZEV_TABLE_BODY(t, T, identity, filterColumns)

// The row record's checks and the column arrays.
#define ZEV_TABLE_LAYOUT(t, T, COLUMNS, identity)                                                  \
    struct zev_##t##_layout {                                                                      \
        using Row = zev_##t##_data_t;                                                              \
        COLUMNS(ZEV_ROW_CHECK)                                                                     \
    };                                                                                             \
    namespace {                                                                                    \
    constexpr ZEVTableColumn zev_##t##_members[] = {COLUMNS(ZEV_LAYOUT_ENTRY)};                    \
    constexpr ZEVTableColumn zev_##t##_columns[] = {COLUMNS(ZEV_COLUMN_ENTRY)};                    \
    constexpr int zev_##t##_numColumns =                                                           \
        static_cast<int>(sizeof(zev_##t##_columns) / sizeof(zev_##t##_columns[0]));                \
    }                                                                                              \
    static_assert(ZEVTableDescription::sameNameIgnoringCase(#t, #T),                               \
                  "the table's two names differ");                                                 \
    static_assert(sizeof(zev_##t##_data_t) == (identity).rowSize,                                  \
                  "the row record of " #T " is not of its declared size");                         \
    static_assert(ZEVTableDescription::columnsAreContiguous(zev_##t##_members, (identity).rowSize),\
                  "the columns of " #T " leave a gap, overlap or miss the row size");              \
    static_assert(ZEVTableDescription::integersAreAligned(zev_##t##_members),                      \
                  "an integer column of " #T " is not 4 bytes on a multiple of 4");                \
    static_assert(ZEVTableDescription::sourcesFitTypes(zev_##t##_members),                         \
                  "a column of " #T " has a source of the other type");                            \
    static_assert(ZEVTableDescription::rowNumbersAgree(zev_##t##_members),                         \
                  "the row-number columns of " #T " count differently");                           \
    static_assert(ZEVTableDescription::namesFit(zev_##t##_members),                                \
                  "a column name of " #T " is not 1 to 10 lower-case characters");                 \
    static_assert(ZEVTableDescription::textsFitReceivedBound(zev_##t##_members),                   \
                  "a text column of " #T " is wider than a received sample's texts are kept");

// Everything else, once the keyword table zev_<t>_keywords stands.
#define ZEV_TABLE_BODY(t, T, identity, filterColumns)                                              \
    const char* zev_##t##_application = "ZEV";                                                     \
    const char* zev_##t##_table = #T;                                                              \
    const char* zev_##t##_ident = (identity).ident;                                                \
    std::atomic<zev_##t##_manager*> zev_##t##_static_manager{nullptr};                             \
                                                                                                   \
    namespace {                                                                                    \
    constexpr TAV6_Unit zev_##t##_bindingUnit =                                                    \
        TAV6_UnitAs(TAV6_ThisUnit, (identity).bindingComponent);                                   \
    unsigned long zev_##t##_addData(vuaxo& request, char* rows, int count) {                       \
        return static_cast<zev_##t##_base&>(request).AddData(                                      \
            reinterpret_cast<zev_##t##_data_t*>(rows), count);                                     \
    }                                                                                              \
    void zev_##t##_releaseManager() { delete zev_##t##_static_manager.exchange(nullptr); }         \
    const ZEVTableDescription zev_##t##_description = {                                            \
        "ZEV",                                                                                     \
        #T,                                                                                        \
        "zev_" #t "_base",                                                                         \
        #t,                                                                                        \
        (identity),                                                                                \
        sizeof(zev_##t##_data_t),                                                                  \
        zev_##t##_columns,                                                                         \
        zev_##t##_numColumns,                                                                      \
        ZEVTableDescription::anySensitive(zev_##t##_columns),                                      \
        ZEVTableDescription::rowNumberingOf(zev_##t##_columns),                                    \
        (filterColumns).data(),                                                                    \
        static_cast<int>((filterColumns).size()),                                                  \
        zev_##t##_keywords.data(),                                                                 \
        &zev_##t##_addData,                                                                        \
        &zev_##t##_agent::sampleCallback,                                                          \
        &zev_##t##_agent::buildQueryAnchor,                                                        \
        ZEVTableRowSourceOf<zev_##t##_agent>::get()};                                              \
    }                                                                                              \
    const ZEVAgent::_KeywordTable* const zev_##t##_agent::KeywordTable = zev_##t##_keywords.data();\
    const ZEVTableEntry zev_##t##_entry = {#T, &zev_##t##_init, &zev_##t##_releaseManager,         \
                                           &zev_##t##_description};                                \
                                                                                                   \
    unsigned long zev_##t##_init() {                                                               \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_init", ZEV_PUBLIC);                        \
        zev_##t##_manager* manager =                                                               \
            new (std::nothrow) zev_##t##_manager(zev_##t##_application, zev_##t##_table);          \
        if (!manager) ZEV_RETURN(ZEVTableBinding::ManagerNotCreated);                              \
        zev_##t##_static_manager.store(manager);                                                   \
        ZEV_RETURN(TableManager::RegisterWithManager(manager));                                    \
    }                                                                                              \
                                                                                                   \
    zev_##t##_manager::zev_##t##_manager(const char* application, const char* table)               \
        : TableManager(application, table,                                                         \
                       ZEVTableIsPushed<zev_##t##_agent>::value ? TableManager::Rows::Pushed       \
                                                                : TableManager::Rows::Sampled) {}  \
    vuaxo* zev_##t##_manager::CreateVuaxo(RequestDetail* request, ContextInfo* context) {          \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_manager::CreateVuaxo", ZEV_PUBLIC);        \
        ZEV_RETURN(static_cast<vuaxo*>(new zev_##t##_agent(request, context, this)));              \
    }                                                                                              \
    unsigned long zev_##t##_manager::EventArrived(zev_##t##_data_t* rows, int count) {            \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_manager::EventArrived", ZEV_PUBLIC);       \
        zev_##t##_manager* manager = zev_##t##_static_manager.load();                              \
        if (!manager) ZEV_RETURN(0UL);                                                             \
        ZEV_RETURN(manager->AddDataToEvent(rows, count));                                          \
    }                                                                                              \
    unsigned long zev_##t##_manager::AddDataToEvent(zev_##t##_data_t* rows, int count) {           \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_manager::AddDataToEvent", ZEV_PUBLIC);     \
        ZEV_RETURN(ZEVTableBinding::addDataToEvent(zev_##t##_description, *this,                   \
                                                   reinterpret_cast<char*>(rows), count));         \
    }                                                                                              \
                                                                                                   \
    zev_##t##_base::zev_##t##_base(RequestDetail* request, ContextInfo* context,                   \
                                   TableManager* manager)                                          \
        : vuaxo(request, context, manager) {                                                       \
        SetRowSize(sizeof(zev_##t##_data_t));                                                      \
        SetAllocationDefault((identity).allocationDefault);                                        \
    }                                                                                              \
    zev_##t##_base::~zev_##t##_base() {}                                                           \
    void zev_##t##_base::PrintSelf() {                                                             \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_base::PrintSelf", ZEV_PUBLIC);             \
        if (ZEV_TRACE_ON(TAV6_DETAIL))                                                             \
            ZEVTableBinding::printSelf(zev_##t##_description, *this, &zevTraceBlock_);             \
    }                                                                                              \
    unsigned long zev_##t##_base::NumColumns() {                                                   \
        return static_cast<unsigned long>(zev_##t##_numColumns);                                   \
    }                                                                                              \
    unsigned long zev_##t##_base::GetColumnInfo(ColumnInfo* info, int index) {                     \
        return ZEVTableBinding::getColumnInfo(zev_##t##_description, info, index);                 \
    }                                                                                              \
    unsigned long zev_##t##_base::ColumnIsException(char* row, char* column, _IntfOper oper,       \
                                                    char* value) {                                 \
        return ZEVTableBinding::columnIsException(zev_##t##_description, *this, row, column, oper, \
                                                  value);                                          \
    }                                                                                              \
    unsigned long zev_##t##_base::AddData(zev_##t##_data_t* rows, int count) {                     \
        ZEV_ENTRY_IN(zev_##t##_bindingUnit, "zev_" #t "_base::AddData", ZEV_PUBLIC);               \
        ZEV_RETURN(ZEVTableBinding::addData(*this, reinterpret_cast<char*>(rows), count,           \
                                            sizeof(zev_##t##_data_t), &zevTraceBlock_));           \
    }                                                                                              \
    unsigned long zev_##t##_base::IsRowException(zev_##t##_data_t* row) {                         \
        return CheckForException(reinterpret_cast<char*>(row));                                    \
    }                                                                                              \
    zev_##t##_data_t* zev_##t##_base::GetRow(int index) {                                          \
        return reinterpret_cast<zev_##t##_data_t*>(Data(index));                                   \
    }                                                                                              \
    int zev_##t##_base::CheckDataIndex(int index) {                                                \
        return index >= 0 && index < NumDataItems() ? 1 : 0;                                       \
    }                                                                                              \
                                                                                                   \
    zev_##t##_agent::zev_##t##_agent(RequestDetail* request, ContextInfo* context,                 \
                                     TableManager* manager)                                        \
        : zev_##t##_base(request, context, manager) {                                              \
        TakeSampleConstructor();                                                                   \
    }                                                                                              \
    zev_##t##_agent::~zev_##t##_agent() { TakeSampleDestructor(); }                                \
    void zev_##t##_agent::TakeSampleConstructor() { historyFlag = IsHistoryRequest() ? 1 : 0; }    \
    void zev_##t##_agent::TakeSampleDestructor() {}                                                \
    void zev_##t##_agent::TakeSample() {                                                           \
        ZEV_ENTRY(ZEVTableDescription::nameOr((identity).takeSampleName,                           \
                                              "zev_" #t "_agent :: TakeSample"),                   \
                  ZEV_PUBLIC);                                                                     \
        zev_##t##_data_t row;                                                                      \
        workRow = &row;                                                                            \
        ZEVTableSampling::takeSample(zev_##t##_description, *this, historyFlag,                    \
                                     reinterpret_cast<char*>(&row), traceEntry, sampling,          \
                                     &zevTraceBlock_);                                             \
        workRow = nullptr;                                                                         \
    }                                                                                              \
    unsigned zev_##t##_agent::sampleCallback(ZEVAgent::_sampleCallbackParms* parms,                \
                                             const void* sample,                                   \
                                             const ZEVApplicationServerBase* server) {             \
        ZEV_ENTRY("zev_" #t "_agent::sampleCallback", ZEV_PUBLIC);                                 \
        ZEV_RETURN(ZEVTableSampling::sampleCallback(zev_##t##_description, parms, sample, server)); \
    }
