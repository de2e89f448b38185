// String abbreviations: the "#" format and its escape, the type-59 sample, and the table
// of one application server.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/records/ZEVStringAbbreviationTable.h"
#include "agent/records/ZEVTransportableData.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

ZEVStringAbbreviationSample definition(const char* full, const char* abbreviation) {
    ZEVStringAbbreviationSample sample;
    sample.saveStringData(ZEVStringAbbreviationSample::FullStringKey, full);
    sample.saveStringData(ZEVStringAbbreviationSample::AbbreviationKey, abbreviation);
    return sample;
}

std::string lookup(const ZEVStringAbbreviationTable& table, const char* abbreviation) {
    RWCString full("untouched");
    if (!table.getFullStringForAbbreviation(abbreviation, full)) {
        EXPECT_STREQ(full.data(), "untouched");
        return "<none>";
    }
    return full.data();
}

TEST(ZEVStringAbbreviationFormat, WhatIsAnAbbreviation) {
    const std::pair<const char*, int> cases[] = {
        {"", 0},    {"#", 0},   {"##", 0},  {"##17", 0}, {"###", 0}, {"abc", 0},
        {"a#1", 0}, {"#1", 1},  {"#17", 1}, {"#x", 1},   {"#-3", 1}, {"# ", 1},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ZEVStringAbbreviationTable::isAbbreviatedString(text), expected) << "\"" << text << "\"";
    }
    EXPECT_EQ(ZEVStringAbbreviationTable::isAbbreviatedString(nullptr), 0);
}

TEST(ZEVStringAbbreviationFormat, DoubledHashLosesOne) {
    const std::pair<const char*, const char*> cases[] = {
        {"##", "#"}, {"###", "##"}, {"##17", "#17"}, {"#", "#"}, {"#17", "#17"}, {"abc", "abc"}, {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        RWCString value(text);
        RWCString& same = ZEVStringAbbreviationTable::convertNonAbbreviatedString(value);
        EXPECT_EQ(&same, &value);
        EXPECT_STREQ(value.data(), expected) << "\"" << text << "\"";
    }
}

TEST(ZEVStringAbbreviationFormat, NumbersAreParsedWithRangeChecks) {
    const std::pair<const char*, int> cases[] = {
        {"#17", 17},        {"#017", 17},        {"# 5", 5},         {"#-3", -3},  {"#+4", 4},
        {"#x", 0},          {"#12abc", 12},      {"#", 0},           {"", 0},
        {"#99999999999999", 2147483647},         {"#-99999999999999", -2147483648},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ZEVStringAbbreviationTable::Entry::abbreviationNumber(text), expected) << text;
    }
}

TEST(ZEVStringAbbreviationSampleTest, KeysAndWireRoundTrip) {
    ZEVStringAbbreviationSample sample = definition("com.example.shop.OrderServlet.doGet", "#17");
    EXPECT_EQ(sample.getSampleType(), 59);
    ASSERT_EQ(sample.getNumStringKeys(), 2);
    int keys[2] = {0, 0};
    sample.stringKeys(keys);
    EXPECT_EQ(keys[0], 1020);
    EXPECT_EQ(keys[1], 1021);
    const int* placement = sample.getKeyPlacementArray();
    ASSERT_NE(placement, nullptr);
    for (int k = 0; k < 1400; ++k) EXPECT_EQ(placement[k], k == 4 ? 1 : 0) << k;
    EXPECT_EQ(sample.getResourceAnchor(), nullptr);
    EXPECT_EQ(sample.getNumericData(4), -1);
    sample.saveNumericData(4, 4242);

    ZEVBuffer sent;
    sample.stream(sent);
    ZEVBuffer received;
    received.append(static_cast<const RWCString&>(sent));
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(received));
    auto* back = dynamic_cast<ZEVStringAbbreviationSample*>(record.get());
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getFullStringName(), "com.example.shop.OrderServlet.doGet");
    EXPECT_STREQ(back->getAbbreviationName(), "#17");
    EXPECT_EQ(back->getNumericData(4), 4242);

    std::unique_ptr<ZEVTransportableData> copy(back->clone());
    auto* cloned = dynamic_cast<ZEVStringAbbreviationSample*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_STREQ(cloned->getStringData(1021).data(), "#17");
}

TEST(ZEVStringAbbreviationTableTest, DefineRedefineMissAndClear) {
    ZEVStringAbbreviationTable table(4751);
    ZEVStringAbbreviationTable::Entry* first = table.createAbbreviation(definition("com.example.A", "#1"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getNumber(), 1);
    EXPECT_EQ(lookup(table, "#1"), "com.example.A");

    // A redefinition replaces the earlier full string.
    table.createAbbreviation(definition("com.example.B", "#1"));
    EXPECT_EQ(table.entries(), 1u);
    EXPECT_EQ(lookup(table, "#1"), "com.example.B");

    // Same number, different text: two entries, each found by its whole text.
    table.createAbbreviation(definition("with zero", "#01"));
    table.createAbbreviation(definition("letters", "#abc"));
    EXPECT_EQ(table.entries(), 3u);
    EXPECT_EQ(lookup(table, "#01"), "with zero");
    EXPECT_EQ(lookup(table, "#1"), "com.example.B");
    EXPECT_EQ(lookup(table, "#abc"), "letters");

    // A miss answers nothing; the next lookup still finds the known ones.
    EXPECT_EQ(lookup(table, "#2"), "<none>");
    EXPECT_EQ(lookup(table, "#01"), "with zero");
    EXPECT_EQ(lookup(table, "#1"), "com.example.B");

    // The copy a caller got stays valid after a redefinition and a clear.
    RWCString held;
    ASSERT_TRUE(table.getFullStringForAbbreviation("#1", held));
    table.createAbbreviation(definition("com.example.C", "#1"));
    table.clearAndDestroy();
    EXPECT_STREQ(held.data(), "com.example.B");
    EXPECT_EQ(table.entries(), 0u);
    for (const char* a : {"#1", "#01", "#abc"}) EXPECT_EQ(lookup(table, a), "<none>");

    // The inherited clear goes the same way and forgets the cached entry.
    table.createAbbreviation(definition("again", "#5"));
    EXPECT_EQ(lookup(table, "#5"), "again");
    RWHashTable& collection = table;
    collection.clear();
    EXPECT_EQ(lookup(table, "#5"), "<none>");
    EXPECT_EQ(lookup(table, nullptr), "<none>");
}

TEST(ZEVStringAbbreviationTableTest, EntriesCompareByWholeAbbreviation) {
    ZEVStringAbbreviationTable::Entry a("x", "#7");
    ZEVStringAbbreviationTable::Entry b("y", "#7");
    ZEVStringAbbreviationTable::Entry c("x", "#07");
    ZEVStringAbbreviationTable::Entry none(nullptr, nullptr);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_EQ(a.isA(), 32678u);
    EXPECT_STREQ(none.getFullString(), "");
    EXPECT_STREQ(none.getAbbreviation(), "");
    EXPECT_EQ(none.getNumber(), 0);
    RWCString other("#7");
    EXPECT_FALSE(a.isEqual(nullptr));
}

// A collector may choose any text after the "#": whatever its form, a server's abbreviations
// spread over the table's buckets, so that defining and finding one stays short.
TEST(ZEVStringAbbreviationTableTest, AbbreviationsOfAnyFormSpreadOverTheBuckets) {
    constexpr unsigned Buckets = 4751;
    constexpr int Count = 2000;
    const struct {
        const char* form;  // one %d for the running number
    } forms[] = {{"#%d"}, {"#m%d"}, {"#%dx"}, {"#7.%d"}, {"#com/example/shop/Class%d.doGet"}, {"# %d"}};
    for (const auto& [form] : forms) {
        std::vector<unsigned> load(Buckets, 0);
        for (int i = 0; i < Count; ++i) {
            char text[64];
            std::snprintf(text, sizeof text, form, i);
            const ZEVStringAbbreviationTable::Entry entry("full", text);
            ++load[entry.hash() % Buckets];
        }
        const unsigned used = static_cast<unsigned>(std::count_if(load.begin(), load.end(), [](unsigned n) { return n > 0; }));
        const unsigned fullest = *std::max_element(load.begin(), load.end());
        // Hashed evenly, 2 000 texts take about 1 600 of 4 751 buckets, none more than a few.
        EXPECT_GE(used, 1200u) << form;
        EXPECT_LE(fullest, 10u) << form;
    }
}

TEST(ZEVStringAbbreviationTableTest, CapOnEntriesIsTracedOnce) {
    ZEVStringAbbreviationTable table(13, 3);
    TAV6_Capture capture;
    for (const char* a : {"#1", "#2", "#3"}) ASSERT_NE(table.createAbbreviation(definition("full", a)), nullptr);
    EXPECT_EQ(table.createAbbreviation(definition("full", "#4")), nullptr);
    EXPECT_EQ(table.createAbbreviation(definition("full", "#5")), nullptr);
    EXPECT_EQ(capture.count("String abbreviation table holds its limit of 3 entries"), 1u);
    // Redefining a known abbreviation is still allowed at the cap.
    EXPECT_NE(table.createAbbreviation(definition("newer", "#2")), nullptr);
    EXPECT_EQ(lookup(table, "#2"), "newer");
    EXPECT_EQ(lookup(table, "#4"), "<none>");
    table.clearAndDestroy();
    EXPECT_NE(table.createAbbreviation(definition("full", "#4")), nullptr);
}

// Full strings at the received-text bound under ever new abbreviations: the table stops at its
// bytes, traces that once, lets a redefinition no longer than the one it replaces through, leaves
// an abbreviation whose redefinition it refused undefined (its old text is no longer what the
// collector means by it), and takes new ones again once cleared.
TEST(ZEVStringAbbreviationTableTest, FullStringsKeepToTheTablesBytes) {
    ZEVStringAbbreviationTable table(4751);
    const std::string full(4096, 'f');
    const std::size_t fit = ZEVStringAbbreviationTable::MaxFullStringBytes / full.size();
    TAV6_Capture capture;
    std::size_t defined = 0;
    while (table.createAbbreviation(definition(full.c_str(), ("#" + std::to_string(defined)).c_str())) != nullptr)
        ++defined;
    EXPECT_EQ(defined, fit);
    EXPECT_EQ(table.getFullStringBytes(), fit * full.size());
    EXPECT_EQ(table.createAbbreviation(definition("x", "#new")), nullptr);
    EXPECT_EQ(capture.count("String abbreviation table holds its limit of 16777216 bytes"), 1u);
    EXPECT_NE(table.createAbbreviation(definition("shorter", "#0")), nullptr);
    EXPECT_EQ(lookup(table, "#0"), "shorter");
    const std::size_t before = table.getFullStringBytes();
    EXPECT_EQ(table.createAbbreviation(definition((full + full).c_str(), "#1")), nullptr);
    EXPECT_EQ(lookup(table, "#1"), "<none>");
    EXPECT_EQ(table.getFullStringBytes(), before - full.size());
    EXPECT_EQ(lookup(table, "#2"), full);
    table.clearAndDestroy();
    EXPECT_EQ(table.getFullStringBytes(), 0u);
    EXPECT_NE(table.createAbbreviation(definition(full.c_str(), "#new")), nullptr);
}

}  // namespace
