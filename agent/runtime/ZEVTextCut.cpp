#include "agent/runtime/ZEVTextCut.h"

namespace {

bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the sequence a lead byte begins: 1 for ASCII and for bytes that lead none.
std::size_t sequenceLength(char c) {
    const unsigned char lead = static_cast<unsigned char>(c);
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    return 1;
}

const char Ellipsis[] = "...";
const std::size_t EllipsisLength = sizeof Ellipsis - 1;

} // namespace

std::size_t ZEVTextCut::wholeCharacters(const char* text, std::size_t length) {
    // The last lead byte lies at most three bytes back from the end.
    for (std::size_t back = 1; back <= 4 && back <= length; ++back) {
        const char c = text[length - back];
        if (continuation(c))
            continue;
        return sequenceLength(c) > back ? length - back : length;
    }
    return length;
}

std::size_t ZEVTextCut::characterStart(const char* text, std::size_t length, std::size_t at) {
    while (at < length && continuation(text[at]))
        ++at;
    return at;
}

std::string ZEVTextCut::shortened(const std::string& text, std::size_t most) {
    if (text.size() <= most)
        return text;
    if (most < EllipsisLength)
        return text.substr(0, wholeCharacters(text.data(), most));
    const std::size_t room = most - EllipsisLength;
    const std::size_t head = wholeCharacters(text.data(), room - room / 2);
    const std::size_t tail = characterStart(text.data(), text.size(), text.size() - room / 2);
    return text.substr(0, head) + Ellipsis + text.substr(tail);
}
