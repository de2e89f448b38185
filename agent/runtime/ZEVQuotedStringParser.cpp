#include "agent/runtime/ZEVQuotedStringParser.h"

#include <cstring>

ZEVQuotedStringParser::ZEVQuotedStringParser(const RWCString& text, char quote)
    : quote_(quote), text_(text), position_(0) {}

ZEVQuotedStringParser::~ZEVQuotedStringParser() = default;

RWCString ZEVQuotedStringParser::next(int& atEnd, const char* delimiters) {
    if (!delimiters)
        delimiters = "";
    // memchr, not strchr: strchr would find the terminator and take a zero byte of the text
    // for a delimiter.
    const std::size_t delimiterCount = std::strlen(delimiters);
    auto isDelimiter = [&](char c) {
        return delimiterCount != 0 && std::memchr(delimiters, c, delimiterCount) != nullptr;
    };

    const char* text = text_.data();
    const std::size_t length = text_.length();
    RWCString token;
    bool inQuote = false;
    atEnd = 0;

    while (position_ < length && isDelimiter(text[position_]))
        ++position_;
    if (position_ >= length) {
        position_ = length;
        atEnd = 1;
        return token;
    }
    if (text[position_] == quote_) {
        ++position_;
        inQuote = true;
    }
    std::size_t start = position_;
    while (position_ < length) {
        char c = text[position_];
        if (inQuote) {
            if (c == quote_) {
                token.append(text + start, position_ - start);
                ++position_;
                return token;
            }
        } else if (isDelimiter(c)) {
            break;
        }
        ++position_;
    }
    // An opening quote without its closing one yields nothing of what followed it.
    if (!inQuote)
        token.append(text + start, position_ - start);
    return token;
}
