// Texts cut to a width for the operator's lines, never inside a character: a UTF-8 sequence is
// kept whole or left out whole. Bytes that are no UTF-8 are taken one byte a character.
//
// No state, no locks; any thread.
#pragma once

#include <cstddef>
#include <string>

class ZEVTextCut {
public:
    // The length of text[0, length) without a character its end cuts short: a UTF-8 sequence
    // whose lead byte announces more bytes than are left is left out.
    static std::size_t wholeCharacters(const char* text, std::size_t length);
    // The first position from `at` on (at most `length`) where a character begins: a text kept
    // from its end on (the last bytes of an output) may begin inside a character.
    static std::size_t characterStart(const char* text, std::size_t length, std::size_t at);
    // `text` when it has at most `most` bytes; else its start and its end with "..." between
    // them, at most `most` bytes in all (the start has the larger half of what is left beside
    // the "..."), each cut between characters. Below 3 bytes there is no room for the "...":
    // the start that fits.
    static std::string shortened(const std::string& text, std::size_t most);
};
