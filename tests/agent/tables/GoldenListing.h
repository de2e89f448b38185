// The golden listing of a table group: every table's metadata as the framework sees it
// (column count, row size, allocation default, then each column's name, type, width and
// offset) and its keyword table, one line each, compared with the group's file
// <ZEV_TABLES_GOLDEN_DIR>/<group name>.txt. The group's tables must be registered with the
// framework.
#pragma once

#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableGroup.h"
#include "platform/framework/ColumnInfo.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> groupListing(const ZEVTableGroup& group) {
    std::vector<std::string> listing;
    for (const ZEVTableEntry* entry : group) {
        const std::string table = entry->table;
        auto request = FrameworkTest::Open(table, RequestDetail());
        EXPECT_TRUE(request) << table;
        if (!request) continue;
        vuaxo* base = request->get();
        const unsigned long columns = base->NumColumns();
        listing.push_back(table + " columns " + std::to_string(columns) + " row_size " +
                          std::to_string(base->RowSize()) + " allocation " +
                          std::to_string(base->AllocationDefault()));
        for (int i = 0; i <= static_cast<int>(columns); ++i) {
            ColumnInfo info{};
            if (base->GetColumnInfo(&info, i) != 0) {
                EXPECT_EQ(i, static_cast<int>(columns)) << table << ": no column " << i;
                break;
            }
            listing.push_back(table + " column " + std::to_string(i) + " " + info.name + " " +
                              (info.type == COLUMNINFO_TYPE_CHAR ? "char" : "int") + " " +
                              std::to_string(info.size) + " " + std::to_string(info.offset));
        }
        for (const ZEVAgent::_KeywordTable* k = entry->description->keywordTable; k->column; ++k)
            listing.push_back(table + " keyword " + k->column + " " + std::to_string(k->sortKey) + " " +
                              std::to_string(k->sortValueType));
    }
    return listing;
}

// Compares the group's listing with its golden file, table by table (each table's lines
// in their order).
inline void expectGoldenListing(const ZEVTableGroup& group) {
    std::vector<std::string> listing = groupListing(group);
    std::ifstream file(std::string(ZEV_TABLES_GOLDEN_DIR) + "/" + group.name() + ".txt");
    ASSERT_TRUE(file) << "golden listing of " << group.name();
    std::vector<std::string> golden;
    for (std::string line; std::getline(file, line);)
        if (!line.empty() && line[0] != '#') golden.push_back(line);
    auto byTable = [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find(' ')) < b.substr(0, b.find(' '));
    };
    std::stable_sort(golden.begin(), golden.end(), byTable);
    std::stable_sort(listing.begin(), listing.end(), byTable);
    ASSERT_EQ(listing.size(), golden.size()) << group.name();
    for (std::size_t i = 0; i < golden.size(); ++i) EXPECT_EQ(listing[i], golden[i]);
}
