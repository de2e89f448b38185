// Reading a table's row image in tests: its blank-padded text fields, its integers in the
// agent's byte order, its bytes as hex for golden rows, and a column's place from the catalogue.
#pragma once

#include "platform/framework/vuaxo.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

inline std::string trimmed(const std::string& field) {
    std::size_t end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

inline std::string padded(const std::string& text, std::size_t width, char fill = ' ') {
    std::string out = text.substr(0, width);
    out.resize(width, fill);
    return out;
}

inline int integerAt(const std::string& row, std::size_t offset) {
    int value;
    std::memcpy(&value, row.data() + offset, sizeof value);
    return value;
}

// The four bytes of an integer column holding `value`.
inline std::string integerBytes(int value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(&bytes[0], &value, sizeof value);
    return bytes;
}

inline std::string hex(const std::string& bytes) {
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// A column's offset in a table, from its catalogue.
inline std::size_t offsetOf(vuaxo& table, const std::string& column) {
    for (int i = 0; i < static_cast<int>(table.NumColumns()); ++i) {
        ColumnInfo info{};
        if (table.GetColumnInfo(&info, i) == 0 && column == info.name) return info.offset;
    }
    ADD_FAILURE() << "no column " << column;
    return 0;
}
