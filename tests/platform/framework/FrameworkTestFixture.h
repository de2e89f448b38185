/*
 * Each test starts from a reset framework with no recorded observations, no offered rows, no hooks
 * and both sample tables freshly registered. TearDown undoes the same in reverse: it clears the
 * hooks, unregisters the tables and resets the framework.
 */
#pragma once
#include <gtest/gtest.h>

#include "platform/framework/FrameworkTest.h"
#include "tests/platform/framework/SampleTables.h"

// A fresh framework with both sample tables registered.
class FrameworkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FrameworkTest::Reset();
        SampleTables::ClearObservations();
        SampleTables::SetRows({});
        SampleTables::SetTakeSampleHook(nullptr);
        SampleTables::SetPrintSelfHook(nullptr);
        auto rc = SampleTables::Register();
        ASSERT_EQ(rc.first, 0u);
        ASSERT_EQ(rc.second, 0u);
    }
    void TearDown() override {
        SampleTables::SetTakeSampleHook(nullptr);
        SampleTables::SetPrintSelfHook(nullptr);
        SampleTables::Unregister();
        FrameworkTest::Reset();
    }

    static std::string Field(const std::string& row, std::size_t offset, std::size_t width) {
        return row.substr(offset, width);
    }
    // Blank-pads or cuts text to width, the same shape SampleTables::Fill writes, so the result
    // compares equal to a fixed-width row field.
    static std::string Padded(const std::string& text, std::size_t width) {
        std::string out = text.substr(0, width);
        out.resize(width, ' ');
        return out;
    }
};
