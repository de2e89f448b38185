// One parameter as its set's table describes it: the keys that name it in the parameter file,
// how a value's text becomes what the setter takes, its built-in default, its setter and
// getter, and its line in the printout. Each parameter set has one table of these rows;
// reading the file, the defaults, copying a set and the printout all walk that table, so a
// parameter is described in one place only.
#pragma once

class RWCString;

// What a key's value is in the file.
enum ZEVParmKind { ZEVParmInteger = 0, ZEVParmString = 1, ZEVParmArray = 2 };

// How a value's text reaches the setter. A null value (the parser could not give the text)
// is never read as text: integers then get 0, every other conversion sets nothing.
enum ZEVParmConversion {
    ZEVConvText,       // unchanged
    ZEVConvInteger,    // atoi: leading blanks, a sign and the leading digits; else 0
    ZEVConvDigits,     // taken only when every character is a digit; else message 125
    ZEVConvWholeY,     // 1 when the whole value is "Y" in either case, else 0
    ZEVConvFirstY,     // 1 when the value begins with "Y" or "y", else 0
    ZEVConvLockLevel,  // "Disabled" 0, "Enabled" 1, "High" 2 in any case; else nothing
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

    ZEVParmKind kind() const {
        return conversion == ZEVConvInteger || conversion == ZEVConvDigits ? ZEVParmInteger
                                                                           : ZEVParmString;
    }
    bool isNumber() const { return setNumber != nullptr; }
};
