// Result of every operation that can fail: one unsigned number, 0 for success.
#pragma once

#include <cstdint>

class ZEVReturnCode {
public:
    // The numbering of failures shared by the whole agent; the texts live in ZEVReturnCode.def.
    enum _ReturnCode : unsigned {
#define ZEV_RC(number, name, text) name = number,
#include "agent/runtime/ZEVReturnCode.def"
#undef ZEV_RC
    };

    ZEVReturnCode() : code(0) {}
    ZEVReturnCode(const ZEVReturnCode& other) = default;
    ZEVReturnCode(const _ReturnCode& value) : code(value) {}
    ZEVReturnCode(const unsigned& value) : code(value) {}

    ZEVReturnCode& operator=(const ZEVReturnCode& other) = default;
    ZEVReturnCode& operator=(const _ReturnCode& value) { code = value; return *this; }
    ZEVReturnCode& operator=(const unsigned& value) { code = value; return *this; }

    operator unsigned() const { return code; }
    int OK() const { return code == 0 ? 1 : 0; }
    int bad() const { return code != 0 ? 1 : 0; }
    int operator==(const ZEVReturnCode& other) const { return code == other.code ? 1 : 0; }
    // Plain numbers and enumerators compare without going through the conversion above.
    int operator==(const _ReturnCode& value) const { return code == static_cast<unsigned>(value) ? 1 : 0; }
    int operator==(const unsigned& value) const { return code == value ? 1 : 0; }
    int operator==(const int& value) const { return value >= 0 && code == static_cast<unsigned>(value) ? 1 : 0; }
    int operator!=(const ZEVReturnCode& other) const { return code != other.code ? 1 : 0; }
    int operator!=(const _ReturnCode& value) const { return code != static_cast<unsigned>(value) ? 1 : 0; }
    int operator!=(const unsigned& value) const { return code != value ? 1 : 0; }
    int operator!=(const int& value) const { return operator==(value) ? 0 : 1; }

    // The fixed English text of a code; "Unknown" past the table.
    static const char* getDescription(unsigned value);
    const char* getDescription() const { return getDescription(code); }

private:
    std::uint32_t code;
};
