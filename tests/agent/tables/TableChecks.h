// Checks every table test makes of its tables' catalogues through the framework's test API:
// what GetColumnInfo answers for an index, and which column a predicate's name compares.
#pragma once

#include "platform/framework/ColumnInfo.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tablechecks {

// GetColumnInfo's answer for an index past the table's columns (or negative).
constexpr unsigned long NoSuchColumn = 0x21060007UL;

// One index of a table's catalogue: the column it names, or null where the index is refused.
// A size or type of 0 is not compared.
struct ColumnCase {
    const char* table;
    int index;
    const char* name;
    unsigned offset;
    unsigned size = 0;
    unsigned type = 0;
};

// Each case's table answers its index with the column, or refuses it and leaves the info as
// it was; the tables are opened with `detail`.
inline void expectColumnInfo(const std::vector<ColumnCase>& cases,
                             const RequestDetail& detail = RequestDetail()) {
    for (const ColumnCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.index));
        auto request = FrameworkTest::Open(c.table, detail);
        ASSERT_TRUE(request);
        char untouched[] = "untouched";
        ColumnInfo info{};
        info.name = untouched;
        const unsigned long rc = request->get()->GetColumnInfo(&info, c.index);
        if (!c.name) {
            EXPECT_EQ(rc, NoSuchColumn);
            EXPECT_STREQ(info.name, "untouched");
            continue;
        }
        ASSERT_EQ(rc, 0UL);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_EQ(static_cast<unsigned>(info.offset), c.offset);
        if (c.size) {
            EXPECT_EQ(static_cast<unsigned>(info.size), c.size);
        }
        if (c.type) {
            EXPECT_EQ(static_cast<unsigned>(info.type), c.type);
        }
    }
}

// An EQ predicate on a column name over a blank row holding "X" at `offset` (or, for an
// integer column, the integer 7 there and the value "7").
struct PredicateCase {
    const char* table;
    const char* column;
    std::size_t offset;
    int expected; // 1: the predicate holds
    bool integer = false;
};

inline void expectPredicates(const std::vector<PredicateCase>& cases) {
    for (const PredicateCase& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.column + " at " + std::to_string(c.offset));
        auto request = FrameworkTest::Open(c.table, RequestDetail());
        ASSERT_TRUE(request);
        vuaxo* table = request->get();
        std::string row(table->RowSize(), ' ');
        char value[] = "X";
        if (c.integer) {
            const int seven = 7;
            std::memcpy(&row[c.offset], &seven, sizeof seven);
            value[0] = '7';
        } else {
            row[c.offset] = 'X';
        }
        char column[32];
        std::snprintf(column, sizeof column, "%s", c.column);
        EXPECT_EQ(table->ColumnIsException(&row[0], column, INTF_EQ, value) != 0 ? 1 : 0, c.expected);
    }
}

} // namespace tablechecks
