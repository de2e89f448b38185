// Reading a table request's filter: the predicates a table agent narrows its query with,
// and the PARMA pseudo-column's extended filter.
#include "agent/core/ZEVAgent.h"

#include "agent/core/ZEVExtendedFilter.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"
#include "platform/framework/vuaxo.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

ZEV_TRACE_UNIT("ZEVCAFLT");

namespace {

// The name under which a request's trace entry shows what its PARMA reading passed over.
const char ParmaIgnored[] = "PARMA ignored";

bool equalsIgnoringCase(std::string_view text, const char* word) {
    std::size_t length = std::strlen(word);
    if (text.size() != length) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// The runs of characters other than ";"; separators next to each other, leading or
// trailing, make no empty token.
std::vector<std::string_view> tokensOf(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string_view::npos) end = text.size();
        if (end > at) tokens.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return tokens;
}

// A row limit read as atoi reads it (leading white space, an optional sign, the digits up to
// the first other character), without its overflow: a negative value, or one past the
// unsigned range, is a limit no request can reach, which is no limit (0). `whole` tells
// whether the value was read to its end as one number in that range.
unsigned rowLimitOf(std::string_view text, bool& whole) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    const std::size_t digits = at;
    unsigned long long value = 0;
    bool tooLarge = false;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        if (!tooLarge) value = value * 10 + static_cast<unsigned>(text[at] - '0');
        tooLarge = tooLarge || value > UINT_MAX;
    }
    whole = at > digits && at == text.size() && !tooLarge && !(negative && value != 0);
    return negative || tooLarge ? 0u : static_cast<unsigned>(value);
}

const ZEVAgent::_KeywordTable* findKeyword(const ZEVAgent::_KeywordTable* table, std::string_view column) {
    for (; table && table->column; ++table)
        if (equalsIgnoringCase(column, table->column)) return table;
    return nullptr;
}

bool isCharacterValue(int valueType) { return valueType == GIR6_TYPE_CHAR || valueType == GIR6_TYPE_VARCHAR; }

// What a PARMA text asks for, and what the reading passed over (for the request's trace
// entry): a text that does not begin with TOP, a pair a later one replaced, a COLUMN the
// keyword table does not hold (no sorting), a ROWS value read only in part, an unknown keyword
// and a keyword without its value. A pair that takes effect is judged by its own value only, so
// that a replaced pair is named as replaced and nothing more. None of these refuses the request.
struct ParmaReading {
    bool top = false;
    unsigned rows = 0;
    ZEVAgent::ExtendedFilter::_SortOrder order = ZEVAgent::ExtendedFilter::Descending;
    ZEVAgent::_GetNewSample newSample = ZEVAgent::GetNewSampleAllowed;
    unsigned sortKey = 0;
    ZEVAgent::ExtendedFilter::_SortValueType valueType = ZEVAgent::ExtendedFilter::SortByValue;
    // One note per pair in text order, empty for a pair used as it stands, so that a later
    // pair can restate an earlier one's note in its place.
    std::vector<std::string> notes;

    std::string passedOver() const {
        std::string text;
        for (const std::string& note : notes) {
            if (note.empty()) continue;
            if (!text.empty()) text += "; ";
            text += note;
        }
        return text;
    }
};

ParmaReading readParma(const GIR6_FILTERINFO* info, const ZEVAgent::_KeywordTable* keywordTable) {
    using Filter = ZEVAgent::ExtendedFilter;
    ParmaReading reading;
    const std::string_view text = info && info->value && info->valueLength > 0
                                      ? std::string_view(info->value, static_cast<std::size_t>(info->valueLength))
                                      : std::string_view();
    std::vector<std::string_view> tokens = tokensOf(text);
    if (tokens.empty() || !equalsIgnoringCase(tokens[0], "TOP")) {
        reading.notes.push_back("PARMA " + std::string(text) + " (no TOP: no extended filter)");
        return reading;
    }
    reading.top = true;
    enum Keyword : std::size_t { NewSample, Column, Rows, Order, Known };
    const char* const known[Known] = {"NEW_SAMP", "COLUMN", "ROWS", "ORDER"};
    // Each known keyword's pair in effect so far: its note's place, keyword and value.
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    std::size_t inEffect[Known] = {None, None, None, None};
    std::string_view takenKeyword[Known], taken[Known];
    // Pairs in order; a keyword without its value ends the reading.
    std::size_t i = 1;
    for (; i + 1 < tokens.size(); i += 2) {
        std::string_view keyword = tokens[i], value = tokens[i + 1];
        std::size_t k = 0;
        while (k < Known && !equalsIgnoringCase(keyword, known[k])) ++k;
        if (k == Known) {
            reading.notes.push_back("keyword " + std::string(keyword) + " " + std::string(value) + " (unknown)");
            continue;
        }
        if (inEffect[k] != None)
            reading.notes[inEffect[k]] = std::string(takenKeyword[k]) + " " + std::string(taken[k]) +
                                         " (replaced by " + std::string(value) + ")";
        inEffect[k] = reading.notes.size();
        takenKeyword[k] = keyword;
        taken[k] = value;
        std::string note;
        if (k == NewSample) {
            reading.newSample = value == "1" ? ZEVAgent::StoredSamplesOnly : ZEVAgent::GetNewSampleAllowed;
        } else if (k == Column) {
            const ZEVAgent::_KeywordTable* row = findKeyword(keywordTable, value);
            reading.sortKey = row && row->sortKey > 0 ? static_cast<unsigned>(row->sortKey) : 0;
            reading.valueType = row && row->sortValueType >= Filter::SortByValue &&
                                        row->sortValueType <= Filter::SortByPercent
                                    ? static_cast<Filter::_SortValueType>(row->sortValueType)
                                    : Filter::SortByValue;
            if (!row) note = "COLUMN " + std::string(value) + " (no sort column of the table: no sorting)";
        } else if (k == Rows) {
            bool whole = false;
            reading.rows = rowLimitOf(value, whole);
            if (!whole)
                note = "ROWS " + std::string(value) + " (read as " +
                       (reading.rows ? std::to_string(reading.rows) : std::string("no limit")) + ")";
        } else {
            reading.order = equalsIgnoringCase(value, "ASC") ? Filter::Ascending : Filter::Descending;
        }
        reading.notes.push_back(std::move(note));
    }
    if (i < tokens.size()) reading.notes.push_back("keyword " + std::string(tokens[i]) + " (no value)");
    return reading;
}

}  // namespace

ZEVAgent::ExtendedFilter* ZEVAgent::createExtendedFilterFromParmA(const GIR6_FILTERINFO* info,
                                                                  const _KeywordTable* keywordTable,
                                                                  RWCString* passedOver) {
    ZEV_ENTRY("ZEVAgent::createExtendedFilterFromParmA", ZEV_PUBLIC);
    const ParmaReading wish = readParma(info, keywordTable);
    if (passedOver) *passedOver = RWCString(wish.passedOver());
    if (!wish.top) ZEV_RETURN(static_cast<ExtendedFilter*>(nullptr));
    ZEV_TRACE_DETAIL("Extended filter: rows %u, order %d, new sample %d, sort key %u, value type %d", wish.rows,
                     static_cast<int>(wish.order), static_cast<int>(wish.newSample), wish.sortKey,
                     static_cast<int>(wish.valueType));
    ZEV_RETURN(new ExtendedFilter(wish.rows, wish.order, wish.newSample, wish.sortKey, wish.valueType));
}

void ZEVAgent::extractFilterInfo(vuaxo& request, const _FilterTableDef* filterTable, int rows, int traceSwitch,
                                 ZEVAgentFrameworkComponentTraceEntry* traceEntry, const _KeywordTable* keywordTable,
                                 ExtendedFilter** extendedFilter) {
    ZEV_ENTRY("ZEVAgent::extractFilterInfo", ZEV_PUBLIC);
    if (!filterTable || rows < 0) rows = 0;
    // Predicates seen per filter-table row: only a sole equality narrows.
    std::vector<int> seen(static_cast<std::size_t>(rows), 0);
    GIR6_FILTERINFO* info = nullptr;
    while (request.GetFilterInfo(&info) == 0) {
        if (!info) continue;
        const char* column = info->column ? info->column : "";
        int length = info->value && info->valueLength > 0 ? info->valueLength : 0;
        const bool parma = ZEVstricmp(column, "PARMA") == 0;
        int row = 0;
        while (!parma && row < rows && !(filterTable[row].column && std::strcmp(filterTable[row].column, column) == 0))
            ++row;
        const bool sensitive = !parma && row < rows && filterTable[row].sensitive;
        if (traceSwitch) {
            RWCString title("Contents of ");
            title += column;
            title += " column follows";
            const std::string masked(sensitive ? static_cast<std::size_t>(length) : 0, '*');
            const char* shown = sensitive ? masked.data() : info->value;
            SnapHex(reinterpret_cast<const unsigned char*>(shown), length, title.data());
        }
        if (parma) {
            // Read once; what the reading passes over goes to the request's trace entry.
            RWCString ignored;
            if (extendedFilter && !*extendedFilter)
                *extendedFilter = createExtendedFilterFromParmA(info, keywordTable, &ignored);
            else
                ignored = extendedFilter ? "a second PARMA predicate" : "PARMA (the table takes none)";
            if (!ignored.isNull()) {
                ZEV_TRACE_FLOW("Table %s passes over %s", request.TableName(), ignored.data());
                if (traceEntry)
                    traceEntry->newArgument(ParmaIgnored, ignored.data(), static_cast<int>(ignored.length()));
            }
            continue;
        }
        if (row == rows) continue;
        RWCString value;
        if (isCharacterValue(info->valueType)) {
            value = RWCString(info->value, static_cast<std::size_t>(length));
        } else if (info->valueType == GIR6_TYPE_INTEGER && length >= 4) {
            std::int32_t number;
            std::memcpy(&number, info->value, sizeof number);
            char text[16];
            std::snprintf(text, sizeof text, "%d", static_cast<int>(number));
            value = text;
        } else {
            continue;
        }
        if (traceEntry) {
            const std::string masked(sensitive ? value.length() : 0, '*');
            traceEntry->newArgument(filterTable[row].column, sensitive ? masked.data() : value.data(),
                                    static_cast<int>(value.length()));
        }
        ++seen[static_cast<std::size_t>(row)];
        if (RWCString* target = filterTable[row].target)
            *target = seen[static_cast<std::size_t>(row)] == 1 && info->oper == INTF_EQ ? value : RWCString();
    }
}
