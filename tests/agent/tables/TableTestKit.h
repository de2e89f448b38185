// What the table tests share: the test tables registered on a fresh framework, and rows
// of them built the way a sample callback leaves them.
#pragma once

#include "RowBytes.h"
#include "TestTables.h"

#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

// The resource name of a ZVTESTA row, without its padding.
inline std::string resName(const std::string& row) {
    std::string name = row.substr(offsetof(zev_zvtesta_data_t, res_name), 32);
    return name.substr(0, name.find_last_not_of(' ') + 1);
}

class TableFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FrameworkTest::Reset();
        for (const ZEVTableEntry* table : TestTables::group()) ASSERT_EQ(table->init(), 0u) << table->table;
    }
    void TearDown() override {
        FrameworkTest::Reset();
        forgetTables();
    }
    // The managers live until the process ends in the agent; tests start each case afresh.
    static void forgetTables() { TestTables::group().releaseManagers(); }

    static void put(char* field, std::size_t width, const std::string& text) {
        std::memset(field, ' ', width);
        std::memcpy(field, text.data(), text.size() < width ? text.size() : width);
    }
    // A request for the rows of one resource of ZVTESTA.
    static RequestDetail onlyResource(const std::string& name) {
        RequestDetail detail;
        detail.AddTextPredicate("RES_NAME", INTF_EQ, name);
        return detail;
    }
    // A ZVTESTA row of one resource on one subnode; the other integers are -1.
    static zev_zvtesta_data_t rowA(const std::string& subnode, const std::string& name, int calls) {
        zev_zvtesta_data_t row;
        std::memset(&row, ' ', sizeof row);
        put(row.originnode, sizeof row.originnode, subnode);
        put(row.server_nam, sizeof row.server_nam, "server1");
        put(row.node_name, sizeof row.node_name, "host1");
        put(row.sdate_time, sizeof row.sdate_time, "1261214090000000");
        put(row.res_name, sizeof row.res_name, name);
        row.int_time = 60;
        row.summary = row.rte_calls = row.pct_busy = row.size = row.dummy_1 = row.others = -1;
        row.calls = calls;
        row.iltype = 4;
        row.calls_x2 = calls * 2;
        return row;
    }
};
