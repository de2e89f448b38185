// Arbitrary bytes as a table request's filter: a run of predicate records (any column of a
// small set, any operator, value type, length and bytes) read by extractFilterInfo into a
// filter table with a trace entry and an extended-filter place, and the whole input as the
// text of a PARMA predicate read by the same reading, createExtendedFilterFromParmA. That
// reading is checked against a second one written here from the grammar (tokens between ";",
// TOP first, keyword and value pairs, the later pair winning): the filter it makes, field by
// field, and whether it names anything as passed over. Any filter made is ordered once with
// two sorted samples. Each predicate's bytes are also read as the text of an integer
// predicate, by the framework's reading (ReadIntegerText, which the console and a row's test
// share) and by one written here from its grammar (white space, a sign, digits, white space).
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "platform/framework/GIR6_FILTERINFO.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const Columns[] = {"PARMA", "parma", "ORIGINNODE", "SERVER_NAM", "server_nam", "SUMMARY", "OTHER", ""};
const int ValueTypes[] = {GIR6_TYPE_CHAR, GIR6_TYPE_VARCHAR, GIR6_TYPE_INTEGER, 0, -1, 497};

const ZEVAgent::_KeywordTable Keywords[] = {
    {"mem_free", 12, 0}, {"rate", 240, 1}, {"percent", 305, 2}, {"odd", 1399, 7}, {nullptr, 0, 0}};

class FilterOnly : public vuaxo {
public:
    explicit FilterOnly(RequestDetail& detail) : vuaxo(&detail, nullptr, nullptr) {}
    void TakeSample() override {}
};

// The grammar read again, independently of the agent's reading: what the PARMA text asks for
// and whether the reading passes over anything (a text without TOP, an unknown keyword, a
// keyword without a value, a pair a later one replaces, a COLUMN the table does not hold, a
// ROWS value that is not one whole number in the unsigned range).
struct Expected {
    bool top = false;
    unsigned rows = 0;
    bool ascending = false;
    bool storedOnly = false;
    unsigned sortKey = 0;
    int valueType = 0;
    bool passesOver = false;
};

bool sameWord(const std::string& token, const char* word) {
    if (token.size() != std::strlen(word)) return false;
    for (std::size_t i = 0; i < token.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(token[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

// ROWS as atoi reads it, a limit beyond the unsigned range or below zero being none;
// `whole` when the text is blanks, a sign and digits only, and that limit as written.
unsigned rowsOf(const std::string& text, bool& whole) {
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string::npos) at = text.size();
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::string digits = text.substr(first, at - first);
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    const std::string most = std::to_string(UINT_MAX);
    const bool inRange = digits.size() < most.size() || (digits.size() == most.size() && digits <= most);
    const bool zero = digits.empty();
    whole = at > first && at == text.size() && inRange && !(negative && !zero);
    return negative || !inRange || zero ? 0u : static_cast<unsigned>(std::stoul(digits));
}

Expected expectedOf(const std::string& text) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : text + ";") {
        if (c != ';') {
            token += c;
        } else if (!token.empty()) {
            tokens.push_back(token);
            token.clear();
        }
    }
    Expected e;
    if (tokens.empty() || !sameWord(tokens[0], "TOP")) {
        e.passesOver = true;
        return e;
    }
    e.top = true;
    const char* const known[] = {"NEW_SAMP", "COLUMN", "ROWS", "ORDER"};
    bool seen[4] = {false, false, false, false};
    bool judged[4] = {false, false, false, false};  // the pair in effect passes over its value
    std::size_t i = 1;
    for (; i + 1 < tokens.size(); i += 2) {
        const std::string& keyword = tokens[i];
        const std::string& value = tokens[i + 1];
        int k = 0;
        while (k < 4 && !sameWord(keyword, known[k])) ++k;
        if (k == 4) {
            e.passesOver = true;
            continue;
        }
        if (seen[k]) e.passesOver = true;
        seen[k] = true;
        judged[k] = false;
        if (k == 0) {
            e.storedOnly = value == "1";
        } else if (k == 1) {
            e.sortKey = 0;
            e.valueType = 0;
            judged[k] = true;
            for (const ZEVAgent::_KeywordTable* row = Keywords; row->column; ++row)
                if (sameWord(value, row->column)) {
                    e.sortKey = row->sortKey > 0 ? static_cast<unsigned>(row->sortKey) : 0;
                    e.valueType = row->sortValueType >= 0 && row->sortValueType <= 2 ? row->sortValueType : 0;
                    judged[k] = false;
                    break;
                }
        } else if (k == 2) {
            bool whole = false;
            e.rows = rowsOf(value, whole);
            judged[k] = !whole;
        } else {
            e.ascending = sameWord(value, "ASC");
        }
    }
    if (i < tokens.size()) e.passesOver = true;
    for (bool passed : judged) e.passesOver = e.passesOver || passed;
    return e;
}

// An integer predicate's text read from its grammar: up to its first zero byte, white space,
// an optional sign, at least one digit and white space, nothing else; a number beyond long is
// out of range.
vuaxo::IntegerText integerTextOf(const std::string& bytes, long& value) {
    const std::string text = bytes.substr(0, bytes.find('\0'));
    auto white = [&](std::size_t at) { return at < text.size() && std::strchr(" \t\n\v\f\r", text[at]) != nullptr; };
    std::size_t at = 0;
    while (white(at)) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    std::string digits = text.substr(first, at - first);
    while (white(at)) ++at;
    if (digits.empty() || at != text.size()) return vuaxo::IntegerText::NoNumber;
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // The magnitudes of LONG_MAX and LONG_MIN have as many digits; LONG_MIN's is one more.
    const std::string most = std::to_string(LONG_MAX);
    const std::string limit = negative ? most.substr(0, most.size() - 1) + static_cast<char>(most.back() + 1) : most;
    if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
        return vuaxo::IntegerText::OutOfRange;
    value = negative ? (digits == limit ? LONG_MIN : -std::stol(digits)) : std::stol(digits);
    return vuaxo::IntegerText::Number;
}

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool more() const { return at < size; }
    unsigned byte() { return at < size ? data[at++] : 0u; }
    std::string bytes(size_t count) {
        size_t n = count < size - at ? count : size - at;
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The trace switch dumps predicates: into memory, not onto the fuzzer's output.
    TAV6_CaptureStart();
    Reader in(data, size);
    RequestDetail detail;
    int traceSwitch = static_cast<int>(in.byte() & 1);
    while (in.more()) {
        const char* column = Columns[in.byte() % (sizeof Columns / sizeof Columns[0])];
        _IntfOper oper = static_cast<_IntfOper>(in.byte() % 6);
        int valueType = ValueTypes[in.byte() % (sizeof ValueTypes / sizeof ValueTypes[0])];
        const std::string bytes = in.bytes(in.byte());
        long framework = 0, grammar = 0;
        const vuaxo::IntegerText read = vuaxo::ReadIntegerText(bytes.c_str(), framework);
        if (read != integerTextOf(bytes, grammar) || (read == vuaxo::IntegerText::Number && framework != grammar))
            __builtin_trap();
        detail.AddPredicate(column, oper, valueType, bytes);
    }
    FilterOnly request(detail);
    RWCString originNode, serverName, summary;
    const ZEVAgent::_FilterTableDef filters[] = {
        {&originNode, "ORIGINNODE"}, {&serverName, "SERVER_NAM"}, {&summary, "SUMMARY"}, {nullptr, "OTHER"}};
    ZEVAgentFrameworkComponentTraceEntry entry("FUZZ");
    ZEVAgent::ExtendedFilter* extended = nullptr;
    ZEVAgent::extractFilterInfo(request, filters, 4, traceSwitch, &entry, Keywords, &extended);
    delete extended;

    GIR6_FILTERINFO parma{"PARMA", INTF_EQ, GIR6_TYPE_CHAR, static_cast<int>(size),
                          reinterpret_cast<const char*>(data)};
    RWCString passedOver;
    std::unique_ptr<ZEVAgent::ExtendedFilter> filter(
        ZEVAgent::createExtendedFilterFromParmA(&parma, Keywords, &passedOver));
    const Expected expected = expectedOf(std::string(reinterpret_cast<const char*>(data), size));
    if ((filter != nullptr) != expected.top) __builtin_trap();
    if (passedOver.isNull() == expected.passesOver) __builtin_trap();
    if (filter &&
        (filter->getNumberToReturn() != expected.rows ||
         (filter->getOrder() == ZEVAgent::ExtendedFilter::Ascending) != expected.ascending ||
         (filter->getNewSample() == ZEVAgent::StoredSamplesOnly) != expected.storedOnly ||
         filter->getSortKey() != expected.sortKey || static_cast<int>(filter->getValueType()) != expected.valueType))
        __builtin_trap();
    if (filter) {
        ZEVSample empty;
        ZEVAgent::SortedSample first(static_cast<const ZEVSample*>(empty.clone()), nullptr, filter.get());
        ZEVAgent::SortedSample second(static_cast<const ZEVSample*>(empty.clone()), nullptr, filter.get());
        if (first.compareTo(&second) != 0) __builtin_trap();
    }
    TAV6_CaptureStop();
    return 0;
}
