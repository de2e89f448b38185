/*
 * Keyword parameters are read by a loop that pulls words from the quoted-string parser, cuts each
 * at "=", matches the keyword by prefix and hands a classified value to the command's rule. The
 * first nonzero code stops the loop. The shared value rules reduce to two checks: a once-only
 * number with -1 as its unset state, and stripping a matching pair of enclosing characters. No
 * function keeps anything between calls.
 */
#include "agent/core/ZEVCommandParameters.h"

#include "agent/runtime/ZEVQuotedStringParser.h"

#include <cctype>
#include <climits>
#include <string>

namespace {
const char* const ParameterDelimiters = " \t\n";

// Only `length` characters are compared. findRow and isWord first make sure both strings hold that
// many.
bool equalIgnoringCase(const char* a, const char* b, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Strips an opening character and its closing one; a value that opens but does not close
// (too short to hold both included) is invalid.
unsigned stripEnclosure(RWCString& target, const RWCString& value, const char* openers, const char* closers,
                        unsigned invalidCode) {
    const std::string& text = value.stdString();
    const std::string opening(openers);
    // kind is the opener's position, and closers holds the matching closer at that position: "("
    // pairs with ")" and "'" with "'".
    std::size_t kind = text.empty() ? std::string::npos : opening.find(text.front());
    if (kind == std::string::npos) {
        target = value;
        return 0;
    }
    // "(" alone is too short and "(a)b" ends wrongly: both give invalidCode. "(a)" stores "a".
    if (text.size() < 2 || text.back() != closers[kind]) return invalidCode;
    target = RWCString(text.data() + 1, text.size() - 2);
    return 0;
}
}  // namespace

unsigned ZEVCommandParameters::read(ZEVQuotedStringParser& parser, const ParmRow* table, int rows,
                                    unsigned invalidCode, const Rule& rule) {
    for (;;) {
        int atEnd = 0;
        RWCString word = parser.next(atEnd, ParameterDelimiters);
        // A null word ends the reading with success, so a command with no parameters is accepted.
        if (word.isNull()) return 0;
        RWCString keyword;
        RWCString value;
        splitWord(word, keyword, value);
        // Leading "=" are skipped, so "=5" has the keyword "5". Only a word made of "=" alone,
        // such as "==", has no keyword.
        if (keyword.isNull()) return invalidCode;
        const ParmRow* row = findRow(keyword, table, rows);
        if (!row) return invalidCode;
        unsigned rc = rule(row->index, classify(value));
        if (rc != 0) return rc;
    }
}

const ZEVCommandParameters::ParmRow* ZEVCommandParameters::findRow(const RWCString& keyword, const ParmRow* table,
                                                                   int rows) {
    const std::size_t length = keyword.length();
    for (int i = 0; i < rows; ++i) {
        const ParmRow& row = table[i];
        // "MaxE" (4 letters) matches MaxEntries (minimum 4, full 10), while "MaxEntriesX" (11) is
        // longer than the keyword and is refused.
        const std::size_t full = std::char_traits<char>::length(row.keyword);
        if (length >= row.minimumLength && length <= full && equalIgnoringCase(keyword.data(), row.keyword, length))
            return &row;
    }
    return nullptr;
}

void ZEVCommandParameters::splitWord(const RWCString& word, RWCString& keyword, RWCString& value) {
    const std::string& text = word.stdString();
    RWCString* pieces[] = {&keyword, &value};
    *pieces[0] = RWCString();
    *pieces[1] = RWCString();
    std::size_t position = 0;
    for (RWCString* piece : pieces) {
        // Runs of "=" count as one, so "ID==5" gives ID and 5. In "a=b=c" the third piece is
        // dropped.
        position = text.find_first_not_of('=', position);
        if (position == std::string::npos) return;
        std::size_t end = text.find('=', position);
        if (end == std::string::npos) end = text.size();
        *piece = RWCString(text.data() + position, end - position);
        position = end;
    }
}

ZEVCommandParameters::Value ZEVCommandParameters::classify(const RWCString& text) {
    Value value;
    value.text = text;
    const std::string& digits = text.stdString();
    // "", "-1" and "+5" are not numeric and keep numeric and inRange at 0.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return value;
    value.numeric = 1;
    long long number = 0;
    for (char c : digits) {
        number = number * 10 + (c - '0');
        // The check runs after every digit, so number never exceeds INT_MAX*10+9, well inside long
        // long. "2147483648" is numeric but not inRange; "007" gives 7.
        if (number > INT_MAX) return value;
    }
    value.inRange = 1;
    value.number = static_cast<int>(number);
    return value;
}

unsigned ZEVCommandParameters::numericOnce(int& parameter, const Value& value, unsigned invalidCode) {
    if (value.text.isNull()) {
        parameter = -1;
        return 0;
    }
    // A non-numeric or too large value is invalid, and so is a second number once the parameter
    // holds one.
    if (value.inRange && parameter < 0) {
        parameter = value.number;
        return 0;
    }
    return invalidCode;
}

unsigned ZEVCommandParameters::parenthesis(RWCString& target, const RWCString& value, unsigned invalidCode) {
    return stripEnclosure(target, value, "(", ")", invalidCode);
}

unsigned ZEVCommandParameters::enclosure(RWCString& target, const RWCString& value, unsigned invalidCode) {
    return stripEnclosure(target, value, "('", ")'", invalidCode);
}

ZEVCommandParameters::YesNo ZEVCommandParameters::yesNo(const RWCString& value) {
    // The whole word must match, so "y" and "n" count but "Yes" is Neither.
    if (isWord(value, "Y")) return Yes;
    if (isWord(value, "N")) return No;
    return Neither;
}

bool ZEVCommandParameters::isWord(const RWCString& value, const char* word) {
    const std::size_t length = std::char_traits<char>::length(word);
    return value.length() == length && equalIgnoringCase(value.data(), word, length);
}
