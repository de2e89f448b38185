// The keyword parameters of Take Action commands, read the same way for every command.
//
// Each command handler describes its keywords once, as a constant table of ParmRow (the full
// keyword, the fewest characters that may be given, the parameter index it sets), and hands
// read() the rule that stores one value. read() takes the words after the command word one
// by one, splits each at "=", finds its row with the abbreviation rule and asks the rule; it
// stops at the first word that is not accepted. The value rules that several commands share
// (numeric-once, parenthesis, enclosure, Y/N) are the static helpers below.
//
// Nothing here keeps state: any thread may read any command. Return codes are ZEVReturnCode
// values: 0, the handler's invalid-command code, or a rule's own code.
#pragma once

#include "platform/rw/RWCString.h"

#include <functional>

class ZEVQuotedStringParser;

class ZEVCommandParameters {
public:
    struct ParmRow {
        const char* keyword;
        unsigned minimumLength;
        int index;
    };

    // One value as a rule sees it. A value is numeric when it is not empty and holds only
    // the digits 0-9; its number is usable only when it also fits an int (a longer run of
    // digits is never wrapped or cut).
    struct Value {
        RWCString text;
        int numeric = 0;
        int inRange = 0;
        int number = 0;
    };

    // Stores one accepted keyword's value: 0 to go on, else the code that ends the command.
    typedef std::function<unsigned(int index, const Value& value)> Rule;

    // Reads keyword=value words (delimiters blank, tab, new line) until an empty word or the
    // end of the text. An empty keyword or one that names no row gives `invalidCode`; any
    // code other than 0 ends the reading and is answered.
    static unsigned read(ZEVQuotedStringParser& parser, const ParmRow* table, int rows, unsigned invalidCode,
                         const Rule& rule);

    // The first row the keyword names: at least the row's minimum length, no longer than
    // its full keyword, and equal to as many leading characters of it, ignoring case. Null
    // when none does.
    static const ParmRow* findRow(const RWCString& keyword, const ParmRow* table, int rows);
    // The first two runs of characters other than "=" (the value is empty without a second).
    static void splitWord(const RWCString& word, RWCString& keyword, RWCString& value);
    static Value classify(const RWCString& text);

    // ---- the shared value rules -------------------------------------------------------
    // For a parameter that holds -1 until given: an empty value sets -1 again, a number is
    // taken while the parameter is below 0; anything else is invalid.
    static unsigned numericOnce(int& parameter, const Value& value, unsigned invalidCode);
    // A value that begins with "(" must end with ")" (a lone "(" does not), and loses both;
    // any other value is taken as it is.
    static unsigned parenthesis(RWCString& target, const RWCString& value, unsigned invalidCode);
    // As parenthesis, with "'...'" accepted as well as "(...)".
    static unsigned enclosure(RWCString& target, const RWCString& value, unsigned invalidCode);
    // "Y" or "N" as a whole word in any case; anything else is neither.
    enum YesNo { No = 0, Yes = 1, Neither = -1 };
    static YesNo yesNo(const RWCString& value);
    // A whole word equal to `word` in any case.
    static bool isWord(const RWCString& value, const char* word);
    // A value the command did not give (null text) as a null pointer, the way operations take it.
    static const char* textOrNull(const RWCString& text) { return text.isNull() ? nullptr : text.data(); }
};
