#pragma once
// The request language of dovmain's local console: one line per connection.
//
//   HELP [ACTIONS]
//   TABLES
//   SUBNODES
//   QUERY  <table> [option=value ...] [WHERE <column> <op> <value> [AND ...]]
//   STREAM <table> [option=value ...] [WHERE <column> <op> <value> [AND ...]]
//   ACTION <subnode> <user> <command text>
//
// Words are separated by blanks or tabs; double quotes make blanks part of a word, and inside
// them \" and \\ stand for " and \. The command text of ACTION is the rest of the line as it
// stands. Keywords, options and operators ignore case. The tables below are the one
// description of the language: the parser, the console's HELP answer and zevctl --help all
// read them.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/framework/IntfOper.h"

enum class ConsoleVerb { Help, Tables, Subnodes, Query, Stream, Action };

struct ConsoleKeyword {
    const char* word;
    ConsoleVerb verb;
    int rawTailAfter;  // words (with the keyword) before a raw rest of line; 0 = none
    const char* arguments;
    const char* description;
};

enum class ConsoleOptionId { Subnode, History, Interval, SampleType, Situation, Format };

enum ConsoleOptionValue { OPT_TEXT, OPT_NUMBER, OPT_YESNO, OPT_FORMAT };

struct ConsoleOption {
    const char* name;
    ConsoleOptionId id;
    ConsoleOptionValue value;
    const char* description;
};

struct ConsoleOperator {
    const char* word;
    _IntfOper oper;
};

extern const ConsoleKeyword ConsoleKeywords[];
extern const std::size_t ConsoleKeywordCount;
extern const ConsoleOption ConsoleOptions[];
extern const std::size_t ConsoleOptionCount;
extern const ConsoleOperator ConsoleOperators[];
extern const std::size_t ConsoleOperatorCount;

// Longest request line the console reads.
const std::size_t CONSOLE_MAX_LINE = 8192;

struct ConsolePredicate {
    std::string column;  // upper case
    _IntfOper oper;
    std::string value;
};

struct ConsoleRequest {
    ConsoleVerb verb = ConsoleVerb::Help;
    std::string table;
    std::vector<ConsolePredicate> predicates;
    std::vector<std::string> subnodes;
    bool history = false;
    int interval = 0;
    int sampleType = 0;
    std::string situation;
    bool printSelf = false;
    std::string subnode;  // ACTION
    std::string user;     // ACTION
    std::string command;  // ACTION
    bool helpActions = false;  // HELP ACTIONS
};

// Parses one request line (a trailing line end is allowed). False, with the reason in error,
// when the line is malformed.
bool ParseConsoleRequest(const std::string& line, ConsoleRequest& request, std::string& error);

// What the help and a refused STREAM say of the tables that push rows, the only ones a stream
// gets rows from: their names, or, when `tables` is null (zevctl knows no agent's tables),
// where to find them.
std::string ConsolePushingTables(const std::vector<std::string>* tables);

// The usage text of the language, built from the tables above; `pushingTables` as for
// ConsolePushingTables.
std::string ConsoleUsage(const std::vector<std::string>* pushingTables = nullptr);

// Quotes a word so that the parser reads it back unchanged (used by zevctl).
std::string ConsoleQuoteWord(const std::string& word);
