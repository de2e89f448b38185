// Everything the shared table code needs to know of one attribute table, gathered by
// ZEV_TABLE_DEFINE (ZEVTableTemplate.h) from the table's declaration: its identity, its
// columns, its filter columns, its keyword table and the few typed entry points of its
// classes. One constant object per table; nothing here changes after compilation.
//
// The constexpr helpers are the compile-time checks of a declaration and the builder of
// its keyword table; ZEV_TABLE_DEFINE applies them, so a wrong offset, width, type or
// source does not compile.
#pragma once

#include "agent/anchors/ZEVSampleCallback.h"
#include "agent/records/ZEVSample.h"
#include "agent/core/ZEVAgent.h"
#include "agent/tables/ZEVTableColumn.h"

#include <array>
#include <cstddef>

class ZEVApplicationServerBase;
class ZEVResourceAnchor;
class ZEVSample;
class ZEVTableFilterValues;
class vuaxo;
struct ZEVTableRowSource;

struct ZEVTableDescription {
    // Which test of an extended filter makes a request sort (and cut) its rows.
    enum SortTest {
        SortOnKey,       // a known COLUMN (sort key) sorts; ROWS limits only then
        SortOnRowLimit   // a ROWS limit sorts and cuts, also without a known COLUMN
    };

    // Which samples a pass asks for.
    enum Samples {
        ByHistoryFlag,  // the historical ones for a history request, else the latest
        AlwaysCurrent   // the latest, also for a history request (still one pass)
    };
    // The new-sample flag a pass passes to getSamples.
    enum NewSample {
        NewSampleOfParma,   // the extended filter's flag, 0 without one
        AlwaysZero,         // 0, whatever PARMA says
        AlwaysOne,          // 1, whatever PARMA says
        OneUnlessSituation  // 1, 0 for a request serving a situation; an extended filter's wins
    };

    // The hooks a table may declare. A sample test answers false for a sample that makes no
    // row (it runs before sorting, once per sample); a history filter makes the extended
    // filter of a history request without PARMA (the road deletes it); a sample hook sees
    // every sample of the table's type the road is handed (not again in a sorted replay).
    typedef bool (*SampleTest)(vuaxo& request, const ZEVSample& sample,
                               const ZEVApplicationServerBase* server);
    typedef ZEVAgent::ExtendedFilter* (*HistoryFilter)();
    typedef void (*SampleHook)(vuaxo& request, const ZEVSample& sample,
                               const ZEVApplicationServerBase* server);

    // What a table states about itself besides its columns: five fields, then options that
    // the with... calls set on a copy (each default keeps the plain road).
    struct Identity {
        const char* ident;  // the what-string, "@(#) AXO: ZEV.<TABLE>, version: ..."
        int sampleType;     // the only sample type the callback accepts
        unsigned rowSize;   // declared size of the row record
        unsigned allocationDefault;
        SortTest sortTest;

        Samples samples = ByHistoryFlag;
        NewSample newSample = NewSampleOfParma;
        int absentInteger = -1;  // an integer filter column the request gave no value for
        const char* entryName = nullptr;    // component-trace entry; null: the table id
        const char* enteredName = nullptr;  // "<name> Table entered"; null: the table id
        const char* dumpName = nullptr;     // row dump title; null: the table id in lower case
        // TakeSample's trace name, which its recovery environment carries too; null: the
        // agent class and " :: TakeSample" ("zev_zevheap_agent :: TakeSample").
        const char* takeSampleName = nullptr;
        // The trace component of the binding classes (registration, manager, row class);
        // null: the unit's own, as the agent's.
        const char* bindingComponent = nullptr;
        SampleTest sampleTest = nullptr;
        HistoryFilter historyFilter = nullptr;
        SampleHook sampleHook = nullptr;

    private:
        // Before the with... members: clang evaluates them in constant expressions only
        // when the member template they call is already declared.
        template <class T>
        constexpr Identity set(T Identity::*field, T value) const {
            Identity copy = *this;
            copy.*field = value;
            return copy;
        }

    public:
        constexpr Identity withSamples(Samples value) const { return set(&Identity::samples, value); }
        constexpr Identity withNewSample(NewSample value) const {
            return set(&Identity::newSample, value);
        }
        constexpr Identity withAbsentInteger(int value) const {
            return set(&Identity::absentInteger, value);
        }
        constexpr Identity withEntryName(const char* name) const {
            return set(&Identity::entryName, name);
        }
        constexpr Identity withEnteredName(const char* name) const {
            return set(&Identity::enteredName, name);
        }
        constexpr Identity withDumpName(const char* name) const {
            return set(&Identity::dumpName, name);
        }
        constexpr Identity withTakeSampleName(const char* name) const {
            return set(&Identity::takeSampleName, name);
        }
        constexpr Identity withBindingComponent(const char* component) const {
            return set(&Identity::bindingComponent, component);
        }
        constexpr Identity withSampleTest(SampleTest test) const {
            return set(&Identity::sampleTest, test);
        }
        constexpr Identity withHistoryFilter(HistoryFilter filter) const {
            return set(&Identity::historyFilter, filter);
        }
        constexpr Identity withSampleHook(SampleHook hook) const {
            return set(&Identity::sampleHook, hook);
        }
    };

    const char* application;    // "ZEV"
    const char* table;          // "ZEVAPPSRV"
    const char* baseClassName;  // "zev_zevappsrv_base", PrintSelf's head line
    const char* lowerName;      // "zevappsrv"
    Identity identity;
    unsigned rowSize;           // sizeof the row record
    const ZEVTableColumn* columns;  // the columns, without padding entries
    int numColumns;
    bool hasSensitive;          // a column is masked in trace copies and dumps
    int rowNumbering;           // -1 no row-number column, else a ZEVColumnSource::RowNumbering
    // The filter columns after ORIGINNODE and SERVER_NAM (upper case).
    const char* const* filterColumns;
    int numFilterColumns;
    const ZEVAgent::_KeywordTable* keywordTable;

    // The typed entry points of the table's classes.
    unsigned long (*addData)(vuaxo& request, char* rows, int count);
    ZEVSampleCallback sampleCallback;
    // The query anchor from the filter values (ORIGINNODE, SERVER_NAM, then the table's
    // filter columns); the caller deletes it.
    ZEVResourceAnchor* (*queryAnchor)(const ZEVTableFilterValues& filterValues);
    // The table's own pass and row builder (ZEVTablePass.h); null for the anchor road.
    const ZEVTableRowSource* rowSource;

    // The names the traces use: the component-trace entry, the "Table entered" line and the
    // row dump's title ("Next <name> record emitted follows: ").
    const char* entryName() const { return identity.entryName ? identity.entryName : table; }
    const char* enteredName() const { return identity.enteredName ? identity.enteredName : table; }
    const char* dumpName() const { return identity.dumpName ? identity.dumpName : lowerName; }
    // The name given, or the default (constant texts both).
    static constexpr const char* nameOr(const char* name, const char* otherwise) {
        return name ? name : otherwise;
    }

    // ---- what a declaration's columns say of the whole table ------------------------------

    template <std::size_t N>
    static constexpr bool anySensitive(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].source.has(ZEVColumnSource::Sensitive)) return true;
        return false;
    }
    // How the table's row-number columns count (-1 when it has none).
    template <std::size_t N>
    static constexpr int rowNumberingOf(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].source.kind == ZEVColumnSource::RowNumber)
                return static_cast<int>(columns[i].source.number);
        return -1;
    }

    // ---- compile-time checks of a declaration ---------------------------------------------

    // The first column at 0, each next one where the previous ends, the last ending at the
    // row size, which is a multiple of 4.
    template <std::size_t N>
    static constexpr bool columnsAreContiguous(const ZEVTableColumn (&columns)[N], unsigned rowSize) {
        unsigned next = 0;
        for (std::size_t i = 0; i < N; ++i) {
            if (columns[i].offset != next || columns[i].width == 0) return false;
            next = columns[i].offset + columns[i].width;
        }
        return next == rowSize && rowSize % 4 == 0;
    }
    // Integer columns are 4 bytes wide on multiples of 4.
    template <std::size_t N>
    static constexpr bool integersAreAligned(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].type == COLUMNINFO_TYPE_INTEGER &&
                (columns[i].width != 4 || columns[i].offset % 4 != 0))
                return false;
        return true;
    }
    // Text sources fill character columns, numeric sources integer columns; a time stamp
    // takes exactly 16 characters.
    // Padding entries (type 0) have the padding source and no other entry has it; flags suit
    // their sources.
    template <std::size_t N>
    static constexpr bool sourcesFitTypes(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            const ZEVColumnSource& s = columns[i].source;
            if ((s.kind == ZEVColumnSource::Padding) != (columns[i].type == PaddingType)) return false;
            if (!s.flagsFit()) return false;
            if (s.kind == ZEVColumnSource::Padding || s.anyType()) continue;
            if (s.isText() != (columns[i].type == COLUMNINFO_TYPE_CHAR)) return false;
            if ((s.kind == ZEVColumnSource::SampleTime || s.kind == ZEVColumnSource::JavaTimeStamp) &&
                columns[i].width != 16)
                return false;
            if (s.kind == ZEVColumnSource::Computed && s.compute == nullptr) return false;
        }
        return true;
    }
    // Every text column shows a received text whole up to its width: no column is wider than
    // what a received sample keeps of a text.
    template <std::size_t N>
    static constexpr bool textsFitReceivedBound(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].type == COLUMNINFO_TYPE_CHAR &&
                static_cast<std::size_t>(columns[i].width) > ZEVSample::MaxReceivedTextLength)
                return false;
        return true;
    }
    // A table's row-number columns all count the same way.
    template <std::size_t N>
    static constexpr bool rowNumbersAgree(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].source.kind == ZEVColumnSource::RowNumber &&
                columns[i].source.number != rowNumberingOf(columns))
                return false;
        return true;
    }
    // The type code of a padding entry in a declaration's layout.
    static constexpr unsigned short PaddingType = 0;
    // Explicit keyword rows: each named (lower case, at most 10 characters) once, of kind
    // 0, 1 or 2. Their keys need no column.
    template <std::size_t K>
    static constexpr bool keywordRowsFit(const std::array<ZEVAgent::_KeywordTable, K>& rows) {
        for (std::size_t k = 0; k < K; ++k) {
            if (!rows[k].column || rows[k].sortValueType < 0 || rows[k].sortValueType > 2) return false;
            std::size_t length = 0;
            for (const char* c = rows[k].column; *c; ++c, ++length)
                if (*c >= 'A' && *c <= 'Z') return false;
            if (length == 0 || length > 10) return false;
            for (std::size_t l = 0; l < k; ++l)
                if (sameNameIgnoringCase(rows[l].column, rows[k].column)) return false;
        }
        return true;
    }
    // Column names have 1 to 10 characters, none of them upper case.
    template <std::size_t N>
    static constexpr bool namesFit(const ZEVTableColumn (&columns)[N]) {
        for (std::size_t i = 0; i < N; ++i) {
            std::size_t length = 0;
            for (const char* c = columns[i].name; *c; ++c, ++length)
                if (*c >= 'A' && *c <= 'Z') return false;
            if (length == 0 || length > 10) return false;
        }
        return true;
    }
    static constexpr bool sameNameIgnoringCase(const char* a, const char* b) {
        for (;; ++a, ++b) {
            char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
            char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
            if (x != y) return false;
            if (x == '\0') return true;
        }
    }

    // ---- the keyword table ----------------------------------------------------------------

    // The order of a table that states none: its extra rows, then its keyword columns.
    static constexpr std::array<const char*, 0> DefaultKeywordOrder{};

    // Columns filled from a value, rate or percent of a sample key.
    template <std::size_t N>
    static constexpr std::size_t keywordColumnCount(const ZEVTableColumn (&columns)[N]) {
        std::size_t count = 0;
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].source.keywordKind() >= 0) ++count;
        return count;
    }
    // Finds the keyword row named `name`: a keyword column (its index) or an extra row
    // (N + its index); -1 when there is none.
    template <std::size_t N, std::size_t E>
    static constexpr long keywordSource(const ZEVTableColumn (&columns)[N],
                                        const std::array<ZEVAgent::_KeywordTable, E>& extra,
                                        const char* name) {
        for (std::size_t j = 0; j < E; ++j)
            if (sameNameIgnoringCase(extra[j].column, name)) return static_cast<long>(N + j);
        for (std::size_t i = 0; i < N; ++i)
            if (columns[i].source.keywordKind() >= 0 && sameNameIgnoringCase(columns[i].name, name))
                return static_cast<long>(i);
        return -1;
    }
    // An explicit order names every keyword column and extra row exactly once (an empty
    // order stands for the default one).
    template <std::size_t N, std::size_t E, std::size_t O>
    static constexpr bool keywordOrderIsComplete(const ZEVTableColumn (&columns)[N],
                                                 const std::array<ZEVAgent::_KeywordTable, E>& extra,
                                                 const std::array<const char*, O>& order) {
        if (O == 0) return true;
        if (O != keywordColumnCount(columns) + E) return false;
        for (std::size_t k = 0; k < O; ++k) {
            if (keywordSource(columns, extra, order[k]) < 0) return false;
            for (std::size_t l = 0; l < k; ++l)
                if (sameNameIgnoringCase(order[l], order[k])) return false;
        }
        return true;
    }
    // The rows in `order`, or by default the extra rows (keys no column shows) first and then
    // one row per keyword column in column order; then the row whose name is null. Rows is
    // keywordColumnCount + extra rows + 1.
    template <std::size_t Rows, std::size_t N, std::size_t E, std::size_t O>
    static constexpr std::array<ZEVAgent::_KeywordTable, Rows> buildKeywordTable(
        const ZEVTableColumn (&columns)[N], const std::array<ZEVAgent::_KeywordTable, E>& extra,
        const std::array<const char*, O>& order) {
        std::array<ZEVAgent::_KeywordTable, Rows> rows{};
        std::size_t k = 0;
        auto put = [&](long source) {
            if (source >= static_cast<long>(N)) {
                rows[k++] = extra[static_cast<std::size_t>(source) - N];
                return;
            }
            const ZEVTableColumn& column = columns[static_cast<std::size_t>(source)];
            rows[k].column = column.name;
            rows[k].sortKey = static_cast<int>(column.source.number);
            rows[k].sortValueType = column.source.keywordKind();
            ++k;
        };
        if (O == 0) {
            for (std::size_t j = 0; j < E; ++j) put(static_cast<long>(N + j));
            for (std::size_t i = 0; i < N; ++i)
                if (columns[i].source.keywordKind() >= 0) put(static_cast<long>(i));
        } else {
            for (std::size_t o = 0; o < O; ++o) put(keywordSource(columns, extra, order[o]));
        }
        rows[k].column = nullptr;
        rows[k].sortKey = 0;
        rows[k].sortValueType = 0;
        return rows;
    }
    // An explicit keyword table: the rows as given, then the row whose name is null.
    template <std::size_t K>
    static constexpr std::array<ZEVAgent::_KeywordTable, K + 1> explicitKeywordTable(
        const std::array<ZEVAgent::_KeywordTable, K>& given) {
        std::array<ZEVAgent::_KeywordTable, K + 1> rows{};
        for (std::size_t k = 0; k < K; ++k) rows[k] = given[k];
        rows[K].column = nullptr;
        rows[K].sortKey = 0;
        rows[K].sortValueType = 0;
        return rows;
    }
};
