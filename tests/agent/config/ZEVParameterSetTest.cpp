// The parameter sets on their own: Take Action user lists, historical-collection texts,
// copying, identity, and setters given null.
#include "ZEVConfigTestSupport.h"

#include "agent/config/ZEVHistoricalCollection.h"
#include "agent/runtime/ZEVStringMask.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <cstring>

namespace {

using SetTest = ConfigTest;

// Each text is listed with the flags it must give. Words match without case and the whole text is
// trimmed, and empty items between commas are skipped. A blank after a comma, a tab, a repeated
// word, ALL with another word, an empty or blank text, and null are all invalid. The words add up:
// ",PMI," gives 0x01 and "PMI,WA" gives 0x03, while all seven words together equal ALL, 0x7F.
TEST(HistoricalCollectionFlag, WordsListsAndInvalidTexts) {
    const struct {
        const char* text;
        unsigned flags;
    } cases[] = {
        {"ALL", 0x7F},
        {"all", 0x7F},
        {"none", 0},
        {"  NONE ", 0},
        {" pmi,wa ", 0x03},
        {"PMI,,WA", 0x03},
        {",PMI,", 0x01},
        {"LOCK,HEAP", 0x60},
        {"PMI,WA,LOG,SMF,VERBOSEGC,HEAP,LOCK", 0x7F},
        {"PMI, WA", ZEVHistoricalInvalid},
        {"PMI,PMI", ZEVHistoricalInvalid},
        {"ALL,PMI", ZEVHistoricalInvalid},
        {"", ZEVHistoricalInvalid},
        {"   ", ZEVHistoricalInvalid},
        {"PMIX", ZEVHistoricalInvalid},
        {"PMI\t", ZEVHistoricalInvalid},
        {nullptr, ZEVHistoricalInvalid},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.flags, getHistoricalCollectionFlag(c.text)) << (c.text ? c.text : "(null)");
}

// An invalid text logs ZEV0098E naming the text and leaves both the stored string and its flags as
// they were. Null logs nothing and changes nothing.
TEST_F(SetTest, InvalidHistoricalTextLogs98AndKeepsThePreviousValue) {
    ZEVAppServerConfigParms set("s");
    set.applyDefaults();
    EXPECT_STREQ("ALL", set.getHistoricalCollectionString());
    EXPECT_EQ(0x7Fu, set.getHistoricalCollection());

    set.setHistoricalCollection(" pmi,wa ");
    // The stored string keeps its blanks exactly as given; only the flags are parsed from it.
    EXPECT_STREQ(" pmi,wa ", set.getHistoricalCollectionString());
    EXPECT_EQ(0x03u, set.getHistoricalCollection());

    for (const char* bad : {"PMI, WA", "PMI,PMI", "ALL,PMI", ""}) {
        clearMessages();
        set.setHistoricalCollection(bad);
        EXPECT_STREQ(" pmi,wa ", set.getHistoricalCollectionString()) << bad;
        EXPECT_EQ(0x03u, set.getHistoricalCollection()) << bad;
        ASSERT_EQ(std::vector<std::string>{"ZEV0098E"}, identifiers()) << bad;
        EXPECT_NE(std::string::npos, messages()[0].description.find(bad)) << bad;
    }
    clearMessages();
    set.setHistoricalCollection(nullptr);
    EXPECT_EQ(0x03u, set.getHistoricalCollection());
    EXPECT_TRUE(messages().empty());
}

// The list text, the masks it gives (joined by commas), and users let in or refused.
TEST(TakeActionUsers, ListsAreSplitAtCommasAndMatchedWithoutCase) {
    const struct {
        const char* list;
        const char* masks;
        std::vector<const char*> allowed;
        std::vector<const char*> refused;
    } cases[] = {
        {"admin,oper*", "admin,oper*", {"ADMIN", "admin", "operator1", "oper"}, {"op", "administrator", ""}},
        {"*", "*", {"anyone", "x", ""}, {}},
        {"a, b", "a, b", {"a", " b"}, {"b"}},
        {"a,,b", "a,,b", {"a", ",b"}, {"b"}},
        {"a,b,", "a,b,", {"a", "b"}, {"", "c"}},
        {",admin", ",admin", {",admin"}, {"admin"}},
        {"op?r", "op?r", {"oper", "OPXR"}, {"opr", "opeer"}},
        {"", "", {}, {"", "admin", "a"}},
    };
    // For each list, the joined masks equal the text as given, blanks and empty items included.
    // Matching ignores case; * stands for any run of characters, including none, and ? stands for
    // one character. A blank after a comma stays in the next mask, so "a, b" lets in " b" but not
    // "b", and an empty list refuses every user.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        ZEVAppServerConfigParms set("s");
        set.setTakeActionAuthUsers(c.list);
        RWCString joined;
        EXPECT_STREQ(c.masks, set.getTakeActionAuthUsers(&joined));
        for (const char* user : c.allowed) EXPECT_EQ(1, set.isAuthorized(user)) << "user <" << user << ">";
        for (const char* user : c.refused) EXPECT_EQ(0, set.isAuthorized(user)) << "user <" << user << ">";
    }
    // "a,,b" keeps its second comma inside the second mask.
    ZEVAppServerConfigParms set("s");
    // The two masks are "a" and ",b", because the split is made only at the first comma of a pair.
    set.setTakeActionAuthUsers("a,,b");
    ASSERT_EQ(2u, set.getTakeActionAuthUsers()->entries());
    EXPECT_STREQ(",b", static_cast<ZEVStringMask*>(set.getTakeActionAuthUsers()->at(1))->getMask());

    // No list at all refuses everyone; a null text changes nothing.
    ZEVAppServerConfigParms none("n");
    EXPECT_EQ(0, none.isAuthorized("admin"));
    // Null is ignored, so the two masks set from "a,,b" remain.
    set.setTakeActionAuthUsers(static_cast<const char*>(nullptr));
    EXPECT_EQ(2u, set.getTakeActionAuthUsers()->entries());
}

// A copy answers every getter of its table as the original does, and owns its own masks.
TEST(AppServerSets, ACopyHasEveryValueAndSeparateMasks) {
    ZEVAppServerConfigParms original("original");
    original.applyDefaults();
    original.setName("original");
    original.setTakeActionAuthUsers("admin,oper*");
    original.setHistoricalCollection("pmi,lock");
    original.setCollectWorkloadAllCalls(1);
    original.setJVMProfilerIgnoreMethods("java.*");
    original.setMonitorAccessCollectionLevel(2);

    // Every table row with a number or text getter is called through its member pointer on both
    // objects, and both must answer alike; the row's first key names any mismatch.
    ZEVAppServerConfigParms copy(original);
    for (std::size_t i = 0; i < ZEVAppServerConfigParms::ParmTableSize; ++i) {
        const auto& row = ZEVAppServerConfigParms::ParmTable[i];
        if (row.getNumber) {
            EXPECT_EQ((original.*row.getNumber)(), (copy.*row.getNumber)()) << row.keys[0];
        }
        if (row.getText) {
            EXPECT_STREQ((original.*row.getText)(), (copy.*row.getText)()) << row.keys[0];
        }
    }
    EXPECT_EQ(original.getHistoricalCollection(), copy.getHistoricalCollection());
    // pmi,lock gives 0x41. PMI is 0x01, as ",PMI," shows, and LOCK is 0x40, which is what
    // LOCK,HEAP at 0x60 minus pmi,lock's 0x41 implies.
    EXPECT_EQ(0x41u, copy.getHistoricalCollection());
    ASSERT_EQ(2u, copy.getTakeActionAuthUsers()->entries());
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_NE(original.getTakeActionAuthUsers()->at(i), copy.getTakeActionAuthUsers()->at(i));
    EXPECT_EQ(1, copy.isAuthorized("OPERATOR"));
    EXPECT_TRUE(copy.isEqual(&original));
}

TEST(AppServerSets, IdentityIsTheExactName) {
    // Names are compared with case, so Server1 and server1 differ. Null and a mask holding the
    // same text are never equal, and an unnamed set reads as the empty name.
    ZEVAppServerConfigParms a("Server1"), b("Server1"), c("server1");
    EXPECT_EQ(32734u, a.isA());
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    EXPECT_FALSE(a.isEqual(nullptr));
    ZEVStringMask other("Server1", ZEVStringMask::CaseSensitive);
    EXPECT_FALSE(a.isEqual(&other));
    ZEVAppServerConfigParms unnamed(nullptr);
    EXPECT_STREQ("", unnamed.getName());
}

// Every text setter of both tables leaves its field alone when given null.
TEST(ParameterSets, NullTextsChangeNothing) {
    ZEVAgentConfigParms agent;
    agent.applyDefaults();
    for (std::size_t i = 0; i < ZEVAgentConfigParms::ParmTableSize; ++i) {
        const auto& row = ZEVAgentConfigParms::ParmTable[i];
        if (!row.setText) continue;
        (agent.*row.setText)("before");
        (agent.*row.setText)(nullptr);
        EXPECT_STREQ("before", (agent.*row.getText)()) << row.keys[0];
    }
    ZEVAppServerConfigParms set("s");
    set.applyDefaults();
    for (std::size_t i = 0; i < ZEVAppServerConfigParms::ParmTableSize; ++i) {
        const auto& row = ZEVAppServerConfigParms::ParmTable[i];
        // Rows without a getter cannot be checked, so they are skipped.
        if (!row.setText || !row.getText) continue;
        // The historical collection setter refuses any text that is not a valid flag list, so
        // "before" would be refused and the check would fail; it is given PMI instead.
        const char* before = std::strcmp(row.keys[0], "@CollectHistorical") == 0 ? "PMI" : "before";
        (set.*row.setText)(before);
        (set.*row.setText)(nullptr);
        EXPECT_STREQ(before, (set.*row.getText)()) << row.keys[0];
    }
}

}  // namespace
