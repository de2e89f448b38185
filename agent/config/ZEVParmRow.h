// One parameter as its set's table describes it: the keys that name it in the parameter file,
// how a value's text becomes what the setter takes and which values it takes, its built-in
// default, its setter and getter, and its line in the printout. Each parameter set has one
// table of these rows; reading the file, the defaults, copying a set and the printout all walk
// that table, so a parameter is described in one place only.
#pragma once

#include <climits>

class RWCString;

// What a key's value is in the file.
enum ZEVParmKind { ZEVParmInteger = 0, ZEVParmString = 1, ZEVParmArray = 2 };

// How a value's text reaches the setter. A null value (the parser could not give the text)
// is never read as text: integers then get 0, every other conversion sets nothing. A value
// outside what the row takes is named in message 142 with the parameter, what it takes, what
// is used instead and where the value stands (the element and the file). What is used is the
// row's own reading of such a value where it has one (`ZEVParmWords::otherReading`,
// `ZEVParmRange::emptyIsZero`); a row without one sets nothing and the set keeps what it has
// (its default, or what an earlier key gave it). A row that refuses the start logs message 143
// instead, naming the element and the file as message 142 does, and the start ends.
enum ZEVParmConversion {
    ZEVConvText,     // unchanged; with `words`, only one of them
    ZEVConvInteger,  // a whole decimal number from `minimum` to `maximum`: one sign and blanks
                     // around it allowed, nothing else
    ZEVConvDigits,   // taken only when every character is a digit; else message 125
    ZEVConvWord,     // the number of the word of `words` that the value matches
};

// How a value is matched against a word, always without regard to case.
enum ZEVParmMatch {
    ZEVMatchWhole,        // the whole value is the word
    ZEVMatchLeadingPart,  // the value is a non-empty leading part of the word ("M" is MEDIUM)
    ZEVMatchFirstLetter,  // the value begins with the word's first letter ("yes" is Y)
};

struct ZEVParmWord {
    const char* word;
    int number;  // what a ZEVConvWord row sets
};

// The values a word row takes. The empty value is taken when `emptyTaken`, as `emptyNumber`.
// Any other value outside the words has the reading `otherReading` describes, when it is not
// null: a ZEVConvWord row sets `otherNumber`, a text row keeps the value as written for its
// readers, who read it that way; message 142 says what is used with `otherReading`. A null
// `otherReading`: such a value has no reading and sets nothing.
struct ZEVParmWords {
    ZEVParmWord words[4];  // unused slots null
    ZEVParmMatch match;
    bool emptyTaken;
    int emptyNumber;
    const char* otherReading;  // as message 142 shows it: "'No'", "no level"
    int otherNumber;
};

// How the printout shows the value; the row's format takes "%d" for numbers, "%s" else.
enum ZEVParmPrint {
    ZEVPrintNone,       // not printed
    ZEVPrintHeader,     // the set's header line, one indent
    ZEVPrintNumber,
    ZEVPrintText,
    ZEVPrintTextIfSet,  // no line for an empty text
    ZEVPrintYesNo,      // "Y" for a nonzero number, else "N"
    ZEVPrintLockLevel,  // "Disabled", "Enabled", "High", or the number
    ZEVPrintJoined,     // the text that getJoined builds
    ZEVPrintOptions,    // words of options; the value of any "name=value" whose name
                        // holds "password" (any case) is shown as "********"
};

// What an integer row takes and what a value it cannot take does.
struct ZEVParmRange {
    int minimum = INT_MIN;
    int maximum = INT_MAX;
    bool refusesStart = false;  // no value outside the range can serve: the start ends
    bool emptyIsZero = false;   // an empty (or blank) value is read as 0, which its reader takes
                                // as the row's default: message 142 names that default as
                                // what is used; it never refuses the start
};

// The ranges most numbers take.
inline constexpr ZEVParmRange ZEVRangeAny{};
inline constexpr ZEVParmRange ZEVRangeNotNegative{0, INT_MAX, false};
inline constexpr ZEVParmRange ZEVRangePositive{1, INT_MAX, false};

template <class Set>
struct ZEVParmRow {
    const char* keys[4];  // spellings in the file, "@" included; unused slots null
    ZEVParmConversion conversion;
    int defaultNumber;               // number rows
    const char* defaultText;         // text rows; null: no default of its own
    const char* defaultEnvironment;  // text rows: an environment variable that gives the default
    void (Set::*setNumber)(int);
    void (Set::*setText)(const char*);
    int (Set::*getNumber)() const;
    const char* (Set::*getText)() const;
    const char* (Set::*getJoined)(RWCString*) const;  // a list shown as one text
    ZEVParmPrint print;
    const char* format;
    ZEVParmRange range;            // ZEVConvInteger rows
    const ZEVParmWords* words;     // ZEVConvWord rows, and text rows that take only these words

    ZEVParmKind kind() const {
        return conversion == ZEVConvInteger || conversion == ZEVConvDigits ? ZEVParmInteger
                                                                           : ZEVParmString;
    }
    bool isNumber() const { return setNumber != nullptr; }
};
