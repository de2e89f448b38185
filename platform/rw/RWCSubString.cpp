/*
 * Each member reaches its bytes through str_->s_ at offset begin_ for extent_ bytes, so reads and
 * case changes act on the viewed string in place. Assignment rewrites that range of the string and
 * sets extent_ to the new text's length, so this view then covers the new bytes while other views
 * of the same string keep their old offsets. Comparisons go through data() and length() and
 * compare raw bytes, so zero bytes count.
 */
#include "platform/rw/RWCSubString.h"

#include <cstring>
#include <ostream>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWxmsg.h"

RWCSubString::RWCSubString(const RWCString& str, std::size_t start, std::size_t len)
    : str_(const_cast<RWCString*>(&str)), begin_(start), extent_(len) {}

RWCSubString& RWCSubString::operator=(const char* text) {
    const char* t = text ? text : "";
    // A null pointer assigns no bytes, which removes the viewed range from the string.
    return *this = RWCString(t);
}

RWCSubString& RWCSubString::operator=(const RWCString& text) {
    // Only a failed match is refused; an empty range at a real offset inserts there, e.g. view
    // (2,0) of "abcd" assigned "XY" gives "abXYcd" with extent_ 2.
    if (begin_ == RW_NPOS) {
        RWxmsg("RWCSubString: assignment to a null substring").raise();
    }
    // Copy first: the text may be the string this substring views.
    std::string copy = text.s_;
    str_->s_.replace(begin_, extent_, copy);
    extent_ = copy.size();
    return *this;
}

RWCSubString& RWCSubString::operator=(const RWCSubString& text) {
    if (this == &text) {
        return *this;
    }
    return *this = RWCString(text);
}

char& RWCSubString::operator()(std::size_t i) {
    if (i >= extent_) {
        RWxmsg("RWCSubString: index out of range").raise();
    }
    return str_->s_[begin_ + i];
}

char RWCSubString::operator()(std::size_t i) const {
    if (i >= extent_) {
        RWxmsg("RWCSubString: index out of range").raise();
    }
    return str_->s_[begin_ + i];
}

const char* RWCSubString::data() const {
    if (begin_ == RW_NPOS) {
        // A failed match has no offset, so this points at the string's terminating zero; with
        // length 0 no byte is read through it.
        return str_->s_.data() + str_->s_.size();
    }
    return str_->s_.data() + begin_;
}

void RWCSubString::toLower() {
    for (std::size_t i = 0; i < extent_; ++i) {
        char& c = str_->s_[begin_ + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

void RWCSubString::toUpper() {
    for (std::size_t i = 0; i < extent_; ++i) {
        char& c = str_->s_[begin_ + i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
}

namespace {
bool sameBytes(const char* a, std::size_t alen, const char* b, std::size_t blen) {
    // The alen == 0 test keeps memcmp off empty ranges, so two empty ranges are equal whatever
    // their positions.
    return alen == blen && (alen == 0 || std::memcmp(a, b, alen) == 0);
}
} // namespace

bool operator==(const RWCSubString& a, const RWCSubString& b) {
    return sameBytes(a.data(), a.length(), b.data(), b.length());
}

bool operator==(const RWCSubString& a, const RWCString& b) {
    return sameBytes(a.data(), a.length(), b.data(), b.length());
}

bool operator==(const RWCString& a, const RWCSubString& b) {
    return b == a;
}

bool operator==(const RWCSubString& a, const char* b) {
    const char* t = b ? b : "";
    return sameBytes(a.data(), a.length(), t, std::strlen(t));
}

bool operator==(const char* a, const RWCSubString& b) {
    return b == a;
}

std::ostream& operator<<(std::ostream& os, const RWCSubString& s) {
    return os.write(s.data(), static_cast<std::streamsize>(s.length()));
}
