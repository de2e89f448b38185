// Whether a text is well-formed UTF-8: every lead byte is followed by as many continuation bytes
// as it announces, with no overlong form, surrogate or code point past U+10FFFF. Header only.
#pragma once

#include <cstddef>
#include <string>

namespace zevtest {

inline bool validUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length;) {
        const unsigned char lead = bytes[i];
        std::size_t more = 0;
        unsigned long point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            point = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + more >= length)
            return false;
        for (std::size_t k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
            point = (point << 6) | (bytes[i + k] & 0x3F);
        }
        static const unsigned long Least[] = {0, 0x80, 0x800, 0x10000};
        if (point < Least[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

} // namespace zevtest
