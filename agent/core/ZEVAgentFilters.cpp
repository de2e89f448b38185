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

// A ROWS value read as atoi reads it: leading white space, an optional sign, the digits up to
// the first other character.
struct RowsValue {
    bool negative = false;
    bool digits = false;    // any digit read
    bool nonZero = false;   // a digit other than 0 read
    bool tooLarge = false;  // past the unsigned range
    bool rest = false;      // characters after the digits
    unsigned long long value = 0;
};

RowsValue readRows(std::string_view text) {
    RowsValue rows;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) rows.negative = text[at++] == '-';
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        rows.digits = true;
        rows.nonZero = rows.nonZero || text[at] != '0';
        if (!rows.tooLarge) rows.value = rows.value * 10 + static_cast<unsigned>(text[at] - '0');
        rows.tooLarge = rows.tooLarge || rows.value > UINT_MAX;
    }
    rows.rest = at < text.size();
    return rows;
}

// The row limit without atoi's overflow: a negative value, or one past the unsigned range, is a
// limit no request can reach, which is no limit (0).
unsigned rowLimitOf(const RowsValue& rows) {
    return rows.negative || rows.tooLarge ? 0u : static_cast<unsigned>(rows.value);
}

// Why a ROWS value cannot be used, "" when it can: it must be a whole decimal number (blanks
// before it and a sign allowed) from 0 to the unsigned maximum.
std::string rowLimitFault(std::string_view text, const RowsValue& rows) {
    if (!rows.digits || rows.rest) return "the PARMA ROWS value " + std::string(text) + " is no number";
    if (rows.tooLarge || (rows.negative && rows.nonZero))
        return "the PARMA ROWS value " + std::string(text) + " is out of range (0 to " + std::to_string(UINT_MAX) +
               ")";
    return std::string();
}

const ZEVAgent::_KeywordTable* findKeyword(const ZEVAgent::_KeywordTable* table, std::string_view column) {
    for (; table && table->column; ++table)
        if (equalsIgnoringCase(column, table->column)) return table;
    return nullptr;
}

bool isCharacterValue(int valueType) { return valueType == GIR6_TYPE_CHAR || valueType == GIR6_TYPE_VARCHAR; }

// What a PARMA text asks for, read once for the extended filter and for the check of its
// values. `fault` names the first thing the table cannot use: a text that does not begin
// with TOP, a COLUMN the keyword table does not hold, a ROWS value that is no number in range.
struct ParmaReading {
    bool top = false;
    unsigned rows = 0;
    ZEVAgent::ExtendedFilter::_SortOrder order = ZEVAgent::ExtendedFilter::Descending;
    ZEVAgent::_GetNewSample newSample = ZEVAgent::GetNewSampleAllowed;
    unsigned sortKey = 0;
    ZEVAgent::ExtendedFilter::_SortValueType valueType = ZEVAgent::ExtendedFilter::SortByValue;
    std::string fault;
};

ParmaReading readParma(const GIR6_FILTERINFO* info, const ZEVAgent::_KeywordTable* keywordTable) {
    using Filter = ZEVAgent::ExtendedFilter;
    ParmaReading reading;
    const std::string_view text = info && info->value && info->valueLength > 0
                                      ? std::string_view(info->value, static_cast<std::size_t>(info->valueLength))
                                      : std::string_view();
    std::vector<std::string_view> tokens = tokensOf(text);
    if (tokens.empty() || !equalsIgnoringCase(tokens[0], "TOP")) {
        reading.fault = "the PARMA value " + std::string(text) + " does not begin with TOP";
        return reading;
    }
    reading.top = true;
    // Pairs in order; a keyword without its value ends the reading.
    for (std::size_t i = 1; i + 1 < tokens.size(); i += 2) {
        std::string_view keyword = tokens[i], value = tokens[i + 1];
        std::string fault;
        if (equalsIgnoringCase(keyword, "NEW_SAMP")) {
            reading.newSample = value == "1" ? ZEVAgent::StoredSamplesOnly : ZEVAgent::GetNewSampleAllowed;
        } else if (equalsIgnoringCase(keyword, "COLUMN")) {
            const ZEVAgent::_KeywordTable* row = findKeyword(keywordTable, value);
            reading.sortKey = row && row->sortKey > 0 ? static_cast<unsigned>(row->sortKey) : 0;
            reading.valueType = row && row->sortValueType >= Filter::SortByValue &&
                                        row->sortValueType <= Filter::SortByPercent
                                    ? static_cast<Filter::_SortValueType>(row->sortValueType)
                                    : Filter::SortByValue;
            if (!row) fault = "the PARMA COLUMN " + std::string(value) + " is no sort column of the table";
        } else if (equalsIgnoringCase(keyword, "ROWS")) {
            const RowsValue rows = readRows(value);
            reading.rows = rowLimitOf(rows);
            fault = rowLimitFault(value, rows);
        } else if (equalsIgnoringCase(keyword, "ORDER")) {
            reading.order = equalsIgnoringCase(value, "ASC") ? Filter::Ascending : Filter::Descending;
        }
        if (reading.fault.empty()) reading.fault = fault;
    }
    return reading;
}

}  // namespace

ZEVAgent::ExtendedFilter* ZEVAgent::createExtendedFilterFromParmA(const GIR6_FILTERINFO* info,
                                                                  const _KeywordTable* keywordTable) {
    ZEV_ENTRY("ZEVAgent::createExtendedFilterFromParmA", ZEV_PUBLIC);
    const ParmaReading wish = readParma(info, keywordTable);
    if (!wish.top) ZEV_RETURN(static_cast<ExtendedFilter*>(nullptr));
    ExtendedFilter* filter = new ExtendedFilter(wish.rows, wish.order, wish.newSample, wish.sortKey, wish.valueType);
    ZEV_TRACE_DETAIL("Extended filter: rows %u, order %d, new sample %d, sort key %u, value type %d", wish.rows,
                     static_cast<int>(wish.order), static_cast<int>(wish.newSample), wish.sortKey,
                     static_cast<int>(wish.valueType));
    ZEV_RETURN(filter);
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
            if (extendedFilter && !*extendedFilter) {
                // A filter the table cannot use is refused: the requester learns why, and no
                // rows that only look as asked for.
                const std::string fault = readParma(info, keywordTable).fault;
                if (!fault.empty()) {
                    ZEV_TRACE_FLOW("Request of table %s refused: %s", request.TableName(), fault.c_str());
                    request.RefuseRequest(fault.c_str());
                } else {
                    *extendedFilter = createExtendedFilterFromParmA(info, keywordTable);
                }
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
