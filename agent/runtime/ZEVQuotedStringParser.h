// Splits a text into tokens separated by delimiter characters. A token that begins with the
// quote character runs to the next quote character and may hold delimiters; the two quotes
// are not part of it. A quote anywhere else is an ordinary character. Take Action commands
// are read with it (quote "'").
//
// The parser keeps a reference to the caller's text, which must stay alive and unchanged
// while the parser is used.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWCString.h"

class ZEVQuotedStringParser : public ZEVMemoryManager {
public:
    ZEVQuotedStringParser(const RWCString& text, char quote);
    ~ZEVQuotedStringParser() override;
    ZEVQuotedStringParser(const ZEVQuotedStringParser&) = delete;
    ZEVQuotedStringParser& operator=(const ZEVQuotedStringParser&) = delete;

    // The next token. `atEnd` becomes 1 when no token was left (the answer is then empty),
    // else 0. A delimiter is any character of `delimiters`. An empty quoted token and a quoted
    // token without its closing quote both answer an empty token with `atEnd` 0.
    RWCString next(int& atEnd, const char* delimiters = " \t\n");

    // The index of the next character to examine.
    std::size_t position() const { return position_; }

private:
    char quote_;
    const RWCString& text_;
    std::size_t position_;
};
