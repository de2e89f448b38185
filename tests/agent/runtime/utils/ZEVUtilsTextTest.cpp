// Key/value sets, string masks and the quoted-string parser.
#include "agent/runtime/ZEVKeyValueSet.h"
#include "agent/runtime/ZEVQuotedStringParser.h"
#include "agent/runtime/ZEVStringMask.h"
#include "agent/runtime/ZEVTextCut.h"
#include "platform/rw/RWIterator.h"
#include "tests/support/ValidUtf8.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pair = ZEVKeyValueSet::ZEVKeyValuePair;

// Collects the keys in the order the set's iterator hands back pairs, duplicates included. The
// iterator functor returns null once the set is exhausted, and the caller owns the iterator, so it
// is deleted here.
std::vector<int> iterationKeys(ZEVKeyValueSet& set) {
    std::vector<int> keys;
    RWIterator* next = set.createIterator();
    while (RWCollectable* item = (*next)())
        keys.push_back(static_cast<Pair*>(item)->getKey());
    delete next;
    return keys;
}

// Keys below zero and above 63 are probed as well as small ones. On an empty set, find answers
// null for every one of them.
TEST(ZEVKeyValueSet, EmptySetYieldsNothingAndCopiesEmpty) {
    ZEVKeyValueSet set;
    EXPECT_TRUE(iterationKeys(set).empty());
    for (int key : {0, 1, 10, 63, 64, -1, 1006})
        EXPECT_EQ(set.find(key), nullptr) << key;
    // Copying an empty set must give an empty set, not fail.
    ZEVKeyValueSet copy(set);
    EXPECT_TRUE(copy.isEmpty());
}

// Defining a key a second time adds a second pair rather than replacing the first. The two pairs
// keep the order in which they were defined.
TEST(ZEVKeyValueSet, DuplicatesAreKeptAndFindAnswersTheFirst) {
    ZEVKeyValueSet set;
    set.defineKeyValuePair(10, "text");
    set.defineKeyValuePair(10, 5LL);
    EXPECT_EQ(set.entries(), 2u);
    // The first definition of key 10 was a string, so a string pair here shows that find stops at
    // the earliest match.
    Pair* found = set.find(10);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->getKeyType(), Pair::StringValue);
    EXPECT_STREQ(found->getStringValue(), "text");

    // The iterator is walked by hand so the trailing null after the second pair is checked too.
    RWIterator* next = set.createIterator();
    Pair* first = static_cast<Pair*>((*next)());
    Pair* second = static_cast<Pair*>((*next)());
    EXPECT_EQ((*next)(), nullptr);
    delete next;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getKeyType(), Pair::StringValue);
    EXPECT_EQ(second->getKeyType(), Pair::NumericValue);
    EXPECT_EQ(second->getIntValue(), 5);
}

// The expected orders follow from bucket = key modulo 64. For example, 700, 701 and 702 fall in
// buckets 60 to 62, and 1006 (1006 - 960) falls in bucket 46, so 1006 comes first. Keys in one
// bucket keep their order of definition: 74 and 10 share bucket 10, and 64, 0 and 128 share bucket
// 0.
TEST(ZEVKeyValueSet, IterationFollowsBucketOrder) {
    struct Case {
        std::vector<int> defined;
        std::vector<int> iterated;
    } cases[] = {
        {{700, 701, 702, 1006}, {1006, 700, 701, 702}},  // buckets 60, 61, 62, 46
        {{74, 10}, {74, 10}},                             // one bucket, order of definition
        {{64, 0, 128, 1}, {64, 0, 128, 1}},
        {{-1, 63}, {-1, 63}},  // -1 as unsigned lands in bucket 63 too, defined first
    };
    for (const Case& c : cases) {
        ZEVKeyValueSet set;
        for (int key : c.defined)
            set.defineKeyValuePair(key, static_cast<long long>(key) * 2);
        EXPECT_EQ(iterationKeys(set), c.iterated);
    }
    // 74 and 10 share a bucket, so this checks that find compares whole keys, not just buckets.
    ZEVKeyValueSet only74;
    only74.defineKeyValuePair(74, "x");
    EXPECT_EQ(only74.find(10), nullptr);
    EXPECT_NE(only74.find(74), nullptr);
}

TEST(ZEVKeyValueSet, CopiesAreDeep) {
    // The original lives on the heap so it can be deleted while the copy is still in use.
    ZEVKeyValueSet* original = new ZEVKeyValueSet;
    original->defineKeyValuePair(1006, "com.example.Order");
    original->defineKeyValuePair(700, -123456789012LL);
    original->defineKeyValuePair(74, "a");
    original->defineKeyValuePair(10, "b");
    ZEVKeyValueSet copy(*original);
    Pair* originalPair = original->find(1006);
    Pair* copiedPair = copy.find(1006);
    ASSERT_TRUE(originalPair && copiedPair);
    // The copy holds pairs of its own, not pointers into the original.
    EXPECT_NE(originalPair, copiedPair);
    std::vector<int> order = iterationKeys(*original);
    // The original is deleted before the copy is read. Any pair or string still shared with it
    // would then be read after release.
    delete original;
    EXPECT_EQ(iterationKeys(copy), order);
    EXPECT_STREQ(copy.find(1006)->getStringValue(), "com.example.Order");
    EXPECT_EQ(copy.find(700)->getIntValue(), -123456789012LL);

    ZEVKeyValueSet assigned;
    assigned.defineKeyValuePair(5, "gone");
    // Assignment discards the target's earlier pair (key 5) and takes the source's pairs in the
    // source's order.
    assigned = copy;
    EXPECT_EQ(assigned.find(5), nullptr);
    EXPECT_EQ(iterationKeys(assigned), order);
}

// Each getter of the wrong kind answers a fixed default: -1 for a number and null for a string.
// The bare pair carries NoValue and cannot be cloned.
TEST(ZEVKeyValueSet, PairKindsAnswerTheirDefaults) {
    ZEVKeyValueSet::KeyValuePairString text(3, "v");
    ZEVKeyValueSet::KeyValuePairNumeric number(3, 42);
    Pair probe(3);
    EXPECT_EQ(text.getIntValue(), -1);
    EXPECT_EQ(number.getStringValue(), nullptr);
    EXPECT_EQ(probe.getKeyType(), Pair::NoValue);
    EXPECT_EQ(probe.getIntValue(), -1);
    EXPECT_EQ(probe.getStringValue(), nullptr);
    EXPECT_EQ(probe.clone(), nullptr);
    EXPECT_EQ(text.isA(), 32675);
    EXPECT_EQ(number.isA(), 32675);
    // isEqual looks only at the key: a bare pair equals a numeric one with the same key 3, and key
    // 4 is unequal.
    EXPECT_TRUE(probe.isEqual(&number));  // the kind of value is not compared
    EXPECT_TRUE(text.isEqual(&number));
    Pair other(4);
    EXPECT_FALSE(probe.isEqual(&other));
}

// ---- String masks ------------------------------------------------------------------------

struct MaskCase {
    const char* mask;
    const char* subject;
    // 0 means case-sensitive and 1 means case-insensitive, as the rows for "Admin" against "ADMIN"
    // show.
    int caseSensitivity;
    int expected;
};

// An empty mask matches nothing, not even an empty subject. '*' matches any run, including none,
// and '?' matches exactly one character. A '*' or '?' in the subject is plain text: "a?c" matches
// "a*c" because '?' takes the '*'.
TEST(ZEVStringMask, MatchTable) {
    const MaskCase cases[] = {
        {"", "", 0, 0},           {"", "a", 1, 0},
        {"*", "", 0, 1},          {"*", "anything at all", 0, 1},
        {"**", "", 0, 1},         {"**", "abc", 0, 1},
        {"a**", "a", 0, 1},       {"a**", "abc", 0, 1},
        {"a**", "ba", 0, 0},      {"*.log", ".log", 0, 1},
        {"*.log", "x.log", 0, 1}, {"*.log", "x.log1", 0, 0},
        {"a*", "a", 0, 1},        {"a*", "ba", 0, 0},
        {"ab?", "abc", 0, 1},     {"ab?", "ab", 0, 0},
        {"ab?", "abcd", 0, 0},    {"?", "", 0, 0},
        {"?", "x", 0, 1},         {"a*b*c", "abc", 0, 1},
        {"a*b*c", "aXbYc", 0, 1}, {"a*b*c", "abbc", 0, 1},
        {"a*b*c", "abcX", 0, 0},  {"Admin", "ADMIN", 1, 1},
        {"Admin", "ADMIN", 0, 0}, {"Admin", "Admin", 0, 1},
        {"Admin", "Admin1", 1, 0}, {"a?c", "a*c", 0, 1},
        {"a*c", "a?c", 0, 1},     {"admin*", "AdminUser", 1, 1},
        {"admin*", "AdminUser", 0, 0}, {"op?r", "OPER", 1, 1},
        {"op?r", "opr", 1, 0},    {"Sys*Ops", "sysOPS", 1, 1},
        {"Sys*Ops", "SysTemOps", 0, 1}, {"Sys*Ops", "SysOpsX", 0, 0},
        {"*a*a*a", "aaa", 0, 1},  {"*ab", "aab", 0, 1},
        {"?*?", "ab", 0, 1},      {"?*?", "a", 0, 0},
        {"com.example.*", "com.example.shop.OrderServlet", 0, 1},
    };
    for (const MaskCase& c : cases) {
        // The integer is cast to the enum, so the table can hold plain 0 and 1.
        ZEVStringMask mask(c.mask, static_cast<ZEVStringMask::_CaseSensitivity>(c.caseSensitivity));
        EXPECT_EQ(mask == c.subject, c.expected)
            << "mask '" << c.mask << "' subject '" << c.subject << "' case " << c.caseSensitivity;
    }
}

TEST(ZEVStringMask, SegmentsAndReassignment) {
    ZEVStringMask mask("a**b?c", ZEVStringMask::CaseSensitive);
    // Each literal run is one segment, and every '*' and '?' is a segment of its own. "a**b?c"
    // thus gives a, *, *, b, ?, c.
    ASSERT_EQ(mask.segmentCount(), 6u);
    const char* expected[] = {"a", "*", "*", "b", "?", "c"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(mask.segmentText(i), expected[i]);

    ZEVStringMask prefix("a*", ZEVStringMask::CaseSensitive);
    EXPECT_EQ(prefix == "abc", 1);
    // Assigning a string replaces the mask text, so "a*" no longer matches "abc".
    prefix = "b*";
    EXPECT_EQ(prefix == "abc", 0);
    EXPECT_EQ(prefix == "bcd", 1);
    EXPECT_STREQ(prefix.getMask(), "b*");

    ZEVStringMask upper("ABC", ZEVStringMask::CaseInsensitive);
    ZEVStringMask lower("abc", ZEVStringMask::CaseInsensitive);
    // Comparing two masks compares their text exactly. Case sensitivity is ignored: "ABC"
    // insensitive equals "ABC" sensitive, but not "abc".
    EXPECT_EQ(upper == lower, 0);
    ZEVStringMask same("ABC", ZEVStringMask::CaseSensitive);
    EXPECT_EQ(upper == same, 1);

    ZEVStringMask copy(upper);  // takes text and case sensitivity
    EXPECT_EQ(copy == "abc", 1);
    EXPECT_EQ(copy.isA(), 32733);

    EXPECT_EQ(ZEVStringMask::containsGenericMaskChars("abc"), 0);
    EXPECT_EQ(ZEVStringMask::containsGenericMaskChars(""), 0);
    EXPECT_EQ(ZEVStringMask::containsGenericMaskChars("a?c"), 1);
    EXPECT_EQ(ZEVStringMask::containsGenericMaskChars("*"), 1);
    // Matching starts at the given segment index. Index 1 is the first '*', so "XYbZc" is matched
    // against "*b?c" and matches.
    EXPECT_EQ(mask.matchesSegments("bZc", 3), 1);  // from segment "b" on
    EXPECT_EQ(mask.matchesSegments("XbZc", 3), 0);
    EXPECT_EQ(mask.matchesSegments("XYbZc", 1), 1);
}

// The subject without 'b' is the costly case, since every placement of the 31 stars must be ruled
// out. No time limit is set here, so a slow matcher shows only as a long run.
TEST(ZEVStringMask, ManyStarsStayFast) {
    // A backtracking matcher needs about n^k steps here; this one answers at once.
    std::string pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "*a";
    pattern += "*b";
    std::string subject(5000, 'a');
    ZEVStringMask mask(pattern.c_str(), ZEVStringMask::CaseSensitive);
    EXPECT_EQ(mask == subject.c_str(), 0);
    subject += "b";
    EXPECT_EQ(mask == subject.c_str(), 1);
}

TEST(ZEVStringMask, ConcurrentFirstMatchesAgree) {
    ZEVStringMask mask("adm*n?", ZEVStringMask::CaseInsensitive);
    std::vector<std::thread> threads;
    // Results start at -1, so a thread that never stored its result cannot pass as 1.
    std::vector<int> results(8, -1);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            int all = 1;
            for (int i = 0; i < 200; ++i)
                all &= (mask == "ADMIN1") & (1 - (mask == "user"));
            results[t] = all;
        });
    for (std::thread& t : threads)
        t.join();
    for (int r : results)
        EXPECT_EQ(r, 1);
}

// ---- Quoted-string parser ----------------------------------------------------------------

struct Token {
    std::string text;
    // The flag next() reports: 0 for a real token, even an empty one, and 1 once the text is used
    // up.
    int atEnd;
    bool operator==(const Token& o) const { return text == o.text && atEnd == o.atEnd; }
};

std::ostream& operator<<(std::ostream& os, const Token& t) {
    return os << "{'" << t.text << "'," << t.atEnd << "}";
}

// Each call builds a fresh parser with ' as the quote character and reads exactly count tokens.
// Calls past the end are part of what is checked.
std::vector<Token> tokens(const RWCString& text, int count, const char* delimiters = " \t\n") {
    ZEVQuotedStringParser parser(text, '\'');
    std::vector<Token> out;
    for (int i = 0; i < count; ++i) {
        // Preset to -1 so that a call that leaves the flag untouched shows up in the result.
        int atEnd = -1;
        RWCString token = parser.next(atEnd, delimiters);
        // data() together with length() keeps any zero bytes inside the token.
        out.push_back({std::string(token.data(), token.length()), atEnd});
    }
    return out;
}

// Runs of delimiters count as one. A quote opens a quoted token only at a token's start
// ("server='Order" splits at the blank). A closing quote ends the token even without a delimiter
// ("'x'y"). "''" yields an empty token with flag 0, and an unterminated quote yields "" with flag
// 0 before the end.
TEST(ZEVQuotedStringParser, CommandTable) {
    struct Case {
        const char* text;
        std::vector<Token> expected;
    } cases[] = {
        {"StartAppTrace 'server=Order Server' mask=com.example.*",
         {{"StartAppTrace", 0}, {"server=Order Server", 0}, {"mask=com.example.*", 0}, {"", 1}, {"", 1}}},
        {"SETIL  server1 \t pmi=high\n", {{"SETIL", 0}, {"server1", 0}, {"pmi=high", 0}, {"", 1}}},
        {"", {{"", 1}, {"", 1}}},
        {" \t\n  ", {{"", 1}}},
        {"''", {{"", 0}, {"", 1}}},
        {"'' next", {{"", 0}, {"next", 0}, {"", 1}}},
        {"'x'y", {{"x", 0}, {"y", 0}, {"", 1}}},
        {"cmd 'unterminated value", {{"cmd", 0}, {"", 0}, {"", 1}}},
        {"'", {{"", 0}, {"", 1}}},
        {"server='Order Server'", {{"server='Order", 0}, {"Server'", 0}, {"", 1}}},
        {"ab'c d'e", {{"ab'c", 0}, {"d'e", 0}, {"", 1}}},
        {"'a\tb\nc' d", {{"a\tb\nc", 0}, {"d", 0}, {"", 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(c.text, static_cast<int>(c.expected.size())), c.expected) << c.text;
}

TEST(ZEVQuotedStringParser, BlankAloneAsDelimiter) {
    // Positional reading (blank only): tabs stay inside tokens.
    EXPECT_EQ(tokens("a\tb  c", 3, " "),
              (std::vector<Token>{{"a\tb", 0}, {"c", 0}, {"", 1}}));
    // A zero byte in the text is never a delimiter.
    RWCString withZero("a\0b c", 5);
    // Constructed with an explicit length of 5, so the zero byte stays part of the text.
    std::vector<Token> got = tokens(withZero, 3);
    EXPECT_EQ(got[0].text, std::string("a\0b", 3));
    EXPECT_EQ(got[1], (Token{"c", 0}));
    EXPECT_EQ(got[2], (Token{"", 1}));
}

// A text cut to a width keeps its start and its end with "..." between them, never cutting a
// UTF-8 sequence: a character that does not fit whole is left out whole.
TEST(ZEVTextCut, ShortensBetweenCharactersKeepingStartAndEnd) {
    // Worked case: five é are 10 bytes. For width 8, five bytes remain after "...", with 3 for the
    // start and 2 for the end. A 3-byte start would split the second é, so only one é is kept, and
    // the 2-byte end holds one whole é.
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const struct {
        std::string text;
        std::size_t most;
        std::string shortened;
    } cases[] = {
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghij", 9, "abc...hij"},
        {"abcdefghij", 8, "abc...ij"},
        {"abcdefghij", 3, "..."},
        {"abcdefghij", 2, "ab"},
        {"", 0, ""},
        // The start's half would end inside the second é, the end's begin inside one.
        {e + e + e + e + e, 8, e + "..." + e},
        {e + e + e + e + e + e, 11, e + e + "..." + e + e},
        {euro + euro + euro, 8, euro + "..."},
        {"x" + euro + euro + "y", 7, "x...y"},
        {e + e, 1, ""},
        // Bytes of no UTF-8 stand one a character.
        {"\xFF\xFE\xFD\xFC\xFB", 4, "\xFF..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " to " + std::to_string(c.most));
        // "abcdefghij" to 8 gives "abc...ij": with an odd remainder, the start gets the larger
        // half. Below width 3 only a prefix is kept, with no marker.
        const std::string cut = ZEVTextCut::shortened(c.text, c.most);
        EXPECT_EQ(cut, c.shortened);
        // The cut never exceeds the width, and a valid UTF-8 input must stay valid.
        EXPECT_LE(cut.size(), c.most);
        if (zevtest::validUtf8(c.text)) {
            EXPECT_TRUE(zevtest::validUtf8(cut));
        }
    }
    // The length of a text whose end a buffer cut.
    EXPECT_EQ(ZEVTextCut::wholeCharacters((e + e).data(), 3), 2u);
    EXPECT_EQ(ZEVTextCut::wholeCharacters((euro + "a").data(), 4), 4u);
    EXPECT_EQ(ZEVTextCut::wholeCharacters(euro.data(), 2), 0u);
    // Offset 1 lies inside é, and 2 is where the next whole character, 'a', begins.
    EXPECT_EQ(ZEVTextCut::characterStart((e + "a").data(), 3, 1), 2u);
}

}  // namespace
