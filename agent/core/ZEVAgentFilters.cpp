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

// A row limit read as atoi reads it (leading white space, an optional sign, the digits up to
// the first other character), without its overflow: a negative value, or one past the
// unsigned range, is a limit no request can reach, which is no limit (0).
unsigned rowLimitOf(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    unsigned long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
        if (value > UINT_MAX) return 0;
    }
    return negative ? 0u : static_cast<unsigned>(value);
}

const ZEVAgent::_KeywordTable* findKeyword(const ZEVAgent::_KeywordTable* table, std::string_view column) {
    for (; table && table->column; ++table)
        if (equalsIgnoringCase(column, table->column)) return table;
    return nullptr;
}

bool isCharacterValue(int valueType) { return valueType == GIR6_TYPE_CHAR || valueType == GIR6_TYPE_VARCHAR; }

}  // namespace

ZEVAgent::ExtendedFilter* ZEVAgent::createExtendedFilterFromParmA(const GIR6_FILTERINFO* info,
                                                                  const _KeywordTable* keywordTable) {
    ZEV_ENTRY("ZEVAgent::createExtendedFilterFromParmA", ZEV_PUBLIC);
    if (!info || !info->value || info->valueLength <= 0) ZEV_RETURN(static_cast<ExtendedFilter*>(nullptr));
    std::vector<std::string_view> tokens = tokensOf(std::string_view(info->value, static_cast<std::size_t>(info->valueLength)));
    if (tokens.empty() || !equalsIgnoringCase(tokens[0], "TOP")) ZEV_RETURN(static_cast<ExtendedFilter*>(nullptr));
    unsigned rows = 0;
    ExtendedFilter::_SortOrder order = ExtendedFilter::Descending;
    _GetNewSample newSample = GetNewSampleAllowed;
    unsigned sortKey = 0;
    ExtendedFilter::_SortValueType valueType = ExtendedFilter::SortByValue;
    // Pairs in order; a keyword without its value ends the reading.
    for (std::size_t i = 1; i + 1 < tokens.size(); i += 2) {
        std::string_view keyword = tokens[i], value = tokens[i + 1];
        if (equalsIgnoringCase(keyword, "NEW_SAMP")) {
            newSample = value == "1" ? StoredSamplesOnly : GetNewSampleAllowed;
        } else if (equalsIgnoringCase(keyword, "COLUMN")) {
            const _KeywordTable* row = findKeyword(keywordTable, value);
            sortKey = row && row->sortKey > 0 ? static_cast<unsigned>(row->sortKey) : 0;
            valueType = row && row->sortValueType >= ExtendedFilter::SortByValue &&
                                row->sortValueType <= ExtendedFilter::SortByPercent
                            ? static_cast<ExtendedFilter::_SortValueType>(row->sortValueType)
                            : ExtendedFilter::SortByValue;
        } else if (equalsIgnoringCase(keyword, "ROWS")) {
            rows = rowLimitOf(value);
        } else if (equalsIgnoringCase(keyword, "ORDER")) {
            order = equalsIgnoringCase(value, "ASC") ? ExtendedFilter::Ascending : ExtendedFilter::Descending;
        }
    }
    ExtendedFilter* filter = new ExtendedFilter(rows, order, newSample, sortKey, valueType);
    ZEV_TRACE_DETAIL("Extended filter: rows %u, order %d, new sample %d, sort key %u, value type %d", rows,
                     static_cast<int>(order), static_cast<int>(newSample), sortKey, static_cast<int>(valueType));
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
            if (extendedFilter && !*extendedFilter) *extendedFilter = createExtendedFilterFromParmA(info, keywordTable);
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
