/*
 * Turns one console request line into a ConsoleRequest, and builds the help text from the same
 * keyword, option and operator tables the parser uses. ParseConsoleRequest resets the request,
 * trims line ends, refuses long lines and control characters, and then reads words with nextWord.
 * Words are separated by blanks; double quotes group blanks into a word, and a backslash escapes a
 * quote or backslash inside quotes. The parser then dispatches on the first word. QUERY and STREAM
 * go through parseTableRequest: first a table name, then options up to WHERE, then predicates
 * joined by AND. Every failure leaves a short message in error, and ConsoleQuoteWord quotes words
 * so that nextWord reads each back as a single word.
 */
#include "platform/framework/ConsoleRequest.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>

// The order of entries is the order in which ConsoleUsage lists the requests; lookups compare
// case-insensitively, and keyword words are all different.
const ConsoleKeyword ConsoleKeywords[] = {
    {"HELP", ConsoleVerb::Help, 0, "[ACTIONS]",
     "describe the requests; with ACTIONS, list the agent's Take Action commands with their parameters"},
    {"TABLES", ConsoleVerb::Tables, 0, "", "list the registered tables with their columns"},
    {"SUBNODES", ConsoleVerb::Subnodes, 0, "", "list the registered subnodes"},
    {"QUERY", ConsoleVerb::Query, 0, "<table> [option=value ...] [WHERE <column> <op> <value> [AND ...]]",
     "run a table request and print its rows"},
    {"STREAM", ConsoleVerb::Stream, 0, "<table> [option=value ...] [WHERE <column> <op> <value> [AND ...]]",
     "keep a request open on a table that pushes rows and print the rows pushed to it until the connection "
     "ends; a table that pushes none is refused"},
    {"ACTION", ConsoleVerb::Action, 3, "<subnode> <user> <command text>",
     "run a Take Action command for a subnode as a user (your own account; root may name any); prints its result and message"},
};
// The counts come from sizeof, so adding a table entry needs no other change.
const std::size_t ConsoleKeywordCount = sizeof ConsoleKeywords / sizeof ConsoleKeywords[0];

const ConsoleOption ConsoleOptions[] = {
    {"SUBNODE", ConsoleOptionId::Subnode, OPT_TEXT,
     "a subnode the request is for (repeatable; default: every registered subnode)"},
    {"HISTORY", ConsoleOptionId::History, OPT_YESNO, "YES for a history request"},
    {"INTERVAL", ConsoleOptionId::Interval, OPT_NUMBER, "the request's interval in seconds"},
    {"SAMPLETYPE", ConsoleOptionId::SampleType, OPT_NUMBER, "the request's sample type"},
    {"SITUATION", ConsoleOptionId::Situation, OPT_TEXT, "the situation the request serves"},
    {"FORMAT", ConsoleOptionId::Format, OPT_FORMAT,
     "COLUMNS (aligned columns, the default) or PRINTSELF (the table's own print)"},
};
const std::size_t ConsoleOptionCount = sizeof ConsoleOptions / sizeof ConsoleOptions[0];

const ConsoleOperator ConsoleOperators[] = {
    {"EQ", INTF_EQ}, {"NE", INTF_NE}, {"LT", INTF_LT},
    {"LE", INTF_LE}, {"GT", INTF_GT}, {"GE", INTF_GE},
};
const std::size_t ConsoleOperatorCount = sizeof ConsoleOperators / sizeof ConsoleOperators[0];

namespace {

// Per request: at most 64 WHERE predicates and 256 SUBNODE options; table and column names may be
// 1 to 64 characters.
const std::size_t kMaxPredicates = 64;
const std::size_t kMaxSubnodes = 256;
const std::size_t kMaxNameLength = 64;
// Keeps interval * 1000 inside an int.
const long kMaxInterval = INT_MAX / 1000;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Reads the word that starts at or after pos. False with error for an unterminated quote;
// false without error at the end of the line.
bool nextWord(const std::string& line, std::size_t& pos, std::string& word, std::string& error) {
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size())
        return false;
    word.clear();
    bool quoted = false;
    // Quotes may open and close in the middle of a word and are dropped: ab"c d"e reads as the
    // single word abc de.
    while (pos < line.size()) {
        char c = line[pos];
        if (!quoted && isBlank(c))
            break;
        ++pos;
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // A backslash escapes only a quote or a backslash, and only inside quotes. "x\"y" reads as
        // x"y, while a\b outside quotes stays a\b.
        if (quoted && c == '\\' && pos < line.size() && (line[pos] == '"' || line[pos] == '\\')) {
            word += line[pos++];
            continue;
        }
        word += c;
    }
    // At an unterminated quote, pos is already at the end of the line, so callers cannot go on
    // reading.
    if (quoted) {
        error = "unterminated quoted word";
        return false;
    }
    return true;
}

// strcasecmp ignores letter case, so where, WHERE and Where all match.
bool sameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Only table names may contain dots: ZEV.T is a valid table but not a valid column.
bool validName(const std::string& name, bool allowDot) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(std::isalnum(u) || c == '_' || (allowDot && c == '.')))
            return false;
    }
    return true;
}

bool parseNumber(const std::string& text, long low, long high, long& out) {
    // Only an optional sign followed by digits passes, so "12abc" and " 5", which strtol would
    // partly accept, are refused. ERANGE catches overflow on hosts with a 32-bit long.
    if (text.empty() || text.size() > 12)
        return false;
    std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
    if (i == text.size())
        return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(text[j])))
            return false;
    errno = 0;
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < low || value > high)
        return false;
    out = value;
    return true;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool applyOption(const std::string& word, ConsoleRequest& request, std::string& error) {
    std::string::size_type eq = word.find('=');
    std::string name = word.substr(0, eq);
    // A word without '=' gives an empty value, which every option kind below refuses.
    std::string value = eq == std::string::npos ? std::string() : word.substr(eq + 1);
    const ConsoleOption* option = nullptr;
    for (std::size_t i = 0; i < ConsoleOptionCount; ++i)
        if (sameWord(name, ConsoleOptions[i].name))
            option = &ConsoleOptions[i];
    if (!option) {
        error = "unknown option " + name;
        return false;
    }
    long number = 0;
    switch (option->value) {
    case OPT_NUMBER:
        // Negative numbers are refused. INTERVAL is capped at kMaxInterval (2147483); other
        // numbers are capped at INT_MAX.
        if (!parseNumber(value, 0, option->id == ConsoleOptionId::Interval ? kMaxInterval : INT_MAX,
                         number)) {
            error = std::string(option->name) + " needs a number";
            return false;
        }
        break;
    case OPT_YESNO:
        if (!sameWord(value, "YES") && !sameWord(value, "NO")) {
            error = std::string(option->name) + " needs YES or NO";
            return false;
        }
        break;
    case OPT_FORMAT:
        if (!sameWord(value, "COLUMNS") && !sameWord(value, "PRINTSELF")) {
            error = std::string(option->name) + " needs COLUMNS or PRINTSELF";
            return false;
        }
        break;
    case OPT_TEXT:
        if (value.empty() || value.size() > 256) {
            error = std::string(option->name) + " needs a value of 1 to 256 characters";
            return false;
        }
        break;
    }
    switch (option->id) {
    case ConsoleOptionId::Subnode:
        // SUBNODE adds to a list each time; every other option overwrites, so INTERVAL=5
        // INTERVAL=10 leaves 10.
        if (request.subnodes.size() >= kMaxSubnodes) {
            error = "too many subnodes";
            return false;
        }
        request.subnodes.push_back(value);
        break;
    case ConsoleOptionId::History: request.history = sameWord(value, "YES"); break;
    case ConsoleOptionId::Interval: request.interval = static_cast<int>(number); break;
    case ConsoleOptionId::SampleType: request.sampleType = static_cast<int>(number); break;
    case ConsoleOptionId::Situation: request.situation = value; break;
    case ConsoleOptionId::Format: request.printSelf = sameWord(value, "PRINTSELF"); break;
    }
    return true;
}

// pos is taken by value; the words are read from the position just after the verb.
bool parseTableRequest(const std::string& line, std::size_t pos, ConsoleRequest& request,
                       std::string& error) {
    std::string word;
    if (!nextWord(line, pos, word, error)) {
        if (error.empty())
            error = "a table name is missing";
        return false;
    }
    if (!validName(word, true)) {
        error = "invalid table name";
        return false;
    }
    request.table = word;
    bool where = false;
    // Quotes are removed before comparing, so "WHERE" in quotes also starts the predicates.
    while (nextWord(line, pos, word, error)) {
        if (!where && sameWord(word, "WHERE")) {
            where = true;
            break;
        }
        if (!applyOption(word, request, error))
            return false;
    }
    // The option loop ends either at the end of the line (error empty) or at an unterminated quote
    // (error set); this check tells the two apart.
    if (!error.empty())
        return false;
    if (!where)
        return true;
    for (;;) {
        std::string column, op, value;
        if (!nextWord(line, pos, column, error) || !nextWord(line, pos, op, error) ||
            !nextWord(line, pos, value, error)) {
            if (error.empty())
                error = "a predicate needs <column> <op> <value>";
            return false;
        }
        // Column names may not contain dots and are stored upper-cased; the value is kept exactly
        // as read, including quoted blanks.
        if (!validName(column, false)) {
            error = "invalid column name";
            return false;
        }
        const ConsoleOperator* oper = nullptr;
        for (std::size_t i = 0; i < ConsoleOperatorCount; ++i)
            if (sameWord(op, ConsoleOperators[i].word))
                oper = &ConsoleOperators[i];
        if (!oper) {
            // Only the first 16 characters of the operator are echoed, to keep the message short.
            error = "unknown operator " + op.substr(0, 16);
            return false;
        }
        if (request.predicates.size() >= kMaxPredicates) {
            error = "too many predicates";
            return false;
        }
        request.predicates.push_back(ConsolePredicate{upper(column), oper->oper, value});
        // The end of the line after a complete predicate means success. A trailing AND fails on
        // the next pass with the predicate message: "WHERE A EQ 1 AND" gives "a predicate needs
        // <column> <op> <value>".
        if (!nextWord(line, pos, word, error))
            return error.empty();
        if (!sameWord(word, "AND")) {
            error = "AND expected between predicates";
            return false;
        }
    }
}

}  // namespace

bool ParseConsoleRequest(const std::string& input, ConsoleRequest& request, std::string& error) {
    // The request is reset first, so no field from an earlier parse remains, even when this parse
    // fails.
    request = ConsoleRequest();
    error.clear();
    std::string line = input;
    // Any run of trailing CR and LF is removed before the length limit is checked.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.size() > CONSOLE_MAX_LINE) {
        error = "request line too long";
        return false;
    }
    for (char c : line) {
        unsigned char u = static_cast<unsigned char>(c);
        // Tab passes because it separates words; all other bytes below 0x20, and DEL, are refused,
        // while bytes from 0x80 upwards pass.
        if ((u < 0x20 && c != '\t') || u == 0x7f) {
            error = "control character in request";
            return false;
        }
    }
    std::size_t pos = 0;
    std::string word;
    if (!nextWord(line, pos, word, error)) {
        if (error.empty())
            error = "empty request";
        return false;
    }
    const ConsoleKeyword* keyword = nullptr;
    for (std::size_t i = 0; i < ConsoleKeywordCount; ++i)
        if (sameWord(word, ConsoleKeywords[i].word))
            keyword = &ConsoleKeywords[i];
    if (!keyword) {
        // The unknown word is echoed only up to 32 characters.
        error = "unknown request " + word.substr(0, 32) + " (try HELP)";
        return false;
    }
    request.verb = keyword->verb;
    switch (keyword->verb) {
    case ConsoleVerb::Help:
        // "HELP" and "HELP ACTIONS" pass. "HELP x" and "HELP ACTIONS x" are refused, and an
        // unterminated quote fails with its own message through the error check below.
        if (nextWord(line, pos, word, error)) {
            request.helpActions = sameWord(word, "ACTIONS");
            if (!request.helpActions || nextWord(line, pos, word, error) || !error.empty()) {
                error = "HELP takes no argument but ACTIONS";
                return false;
            }
        }
        return error.empty();
    case ConsoleVerb::Tables:
    case ConsoleVerb::Subnodes:
        // Refused both for an extra word and for an unterminated quote.
        if (nextWord(line, pos, word, error) || !error.empty()) {
            error = std::string(keyword->word) + " takes no arguments";
            return false;
        }
        return true;
    case ConsoleVerb::Query:
    case ConsoleVerb::Stream:
        return parseTableRequest(line, pos, request, error);
    case ConsoleVerb::Action: {
        // The subnode and user are words, so quotes work there. The command is the rest of the
        // line exactly as written: its quotes are kept and its blanks are preserved.
        if (!nextWord(line, pos, request.subnode, error) ||
            !nextWord(line, pos, request.user, error)) {
            if (error.empty())
                error = "ACTION needs <subnode> <user> <command text>";
            return false;
        }
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        request.command = line.substr(pos);
        // A quoted empty word such as "" still counts as missing here.
        if (request.subnode.empty() || request.user.empty() || request.command.empty()) {
            error = "ACTION needs <subnode> <user> <command text>";
            return false;
        }
        return true;
    }
    }
    return false;
}

std::string ConsolePushingTables(const std::vector<std::string>* tables) {
    std::string text = "tables that push rows:";
    // A null list points the reader to the agent's HELP, and an empty list prints "none".
    if (!tables)
        return text + " the agent's HELP names them";
    if (tables->empty())
        return text + " none";
    for (const std::string& table : *tables)
        text += " " + table;
    return text;
}

std::string ConsoleUsage(const std::vector<std::string>* pushingTables) {
    std::string text = "Requests:\n";
    for (std::size_t i = 0; i < ConsoleKeywordCount; ++i) {
        const ConsoleKeyword& k = ConsoleKeywords[i];
        text += "  " + std::string(k.word);
        // An empty arguments text adds nothing after the request word.
        if (*k.arguments)
            text += " " + std::string(k.arguments);
        text += "\n      " + std::string(k.description) + "\n";
        // Only the STREAM entry gets the list of tables that push rows.
        if (k.verb == ConsoleVerb::Stream)
            text += "      " + ConsolePushingTables(pushingTables) + "\n";
    }
    text += "Options of QUERY and STREAM:\n";
    for (std::size_t i = 0; i < ConsoleOptionCount; ++i)
        text += "  " + std::string(ConsoleOptions[i].name) + "=...  " +
                ConsoleOptions[i].description + "\n";
    text += "Operators:";
    for (std::size_t i = 0; i < ConsoleOperatorCount; ++i)
        text += " " + std::string(ConsoleOperators[i].word);
    text += "\nA predicate on PARMA passes an extended filter to the table, e.g.\n"
            "  QUERY ZEVAPPSRV WHERE PARMA EQ \"TOP;COLUMN;mem_free;ROWS;5\"\n";
    return text;
}

// Plain words come back unchanged; others are quoted and escaped: a b gives "a b", x"y gives
// "x\"y", and an empty word gives "".
std::string ConsoleQuoteWord(const std::string& word) {
    bool plain = !word.empty();
    for (char c : word)
        if (isBlank(c) || c == '"' || c == '\\')
            plain = false;
    if (plain)
        return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}
