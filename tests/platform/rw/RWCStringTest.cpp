/*
 * Tests RWCString as a length-counted byte string and RWCTokenizer as a splitter over it. The
 * string tests cover copying, appending, comparing and searching across embedded zero bytes, and
 * case-exact versus ignore-case comparison and hashing. They also cover stripping, editing through
 * positions and substrings (including self-assignment), and the error hook that runs before a bad
 * position throws RWxmsg. The tokenizer tests check how runs of delimiters, the end of the text
 * and a delimiter set that changes from call to call shape the tokens.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/rw/RWCString.h"
#include "platform/rw/RWCTokenizer.h"
#include "platform/rw/RWxmsg.h"

namespace {

// Not NUL-terminated, so every use passes the length explicitly.
const char kBin[] = {'a', '\0', 'b', '\0', 'c'}; // five bytes, two of them zero

TEST(RWCString, EmbeddedZeroBytesSurviveCopyAppendAndCompare) {
    RWCString s(kBin, sizeof kBin);
    ASSERT_EQ(5u, s.length());

    RWCString copy = s;
    EXPECT_EQ(5u, copy.length());
    // Comparing all five bytes shows that the bytes after the zeros were copied, not only the
    // leading "a".
    EXPECT_EQ(0, std::string(kBin, 5).compare(0, 5, copy.data(), copy.length()));
    EXPECT_TRUE(copy == s);

    RWCString appended("x");
    // append returns the string itself, so the calls chain; the total is 1 + 5 + 3 + 5 = 14 bytes.
    appended.append(s).append(kBin, 3) += s;
    ASSERT_EQ(1u + 5 + 3 + 5, appended.length());
    EXPECT_EQ(std::string("x") + std::string(kBin, 5) + std::string(kBin, 3) + std::string(kBin, 5),
              appended.stdString());

    // Differences after a zero byte count.
    RWCString other(kBin, sizeof kBin);
    // Only the last byte, after two zero bytes, differs: 'c' becomes 'd', so "c" < "d" gives s the
    // smaller result.
    other[4] = 'd';
    EXPECT_FALSE(other == s);
    EXPECT_LT(s.compareTo(other), 0);
    EXPECT_GT(other.compareTo(s), 0);
    // A prefix up to a zero byte is shorter, hence smaller.
    RWCString prefix(kBin, 2);
    // "a\0" is two bytes, equal to the start of s's five, so the shorter one compares smaller.
    EXPECT_LT(prefix.compareTo(s), 0);
    // const char* arguments end at their first zero byte.
    EXPECT_GT(s.compareTo("a"), 0);
    EXPECT_FALSE(s == "a");

    // Prepend, insert, substring and index across zero bytes.
    RWCString p(kBin, 5);
    // The explicit length keeps the leading zero byte, so p is "\0za\0b\0c"; 'b' then sits at 4
    // and "\0b" starts at 3.
    p.prepend("\0z", 2);
    EXPECT_EQ(std::string("\0z", 2) + std::string(kBin, 5), p.stdString());
    EXPECT_EQ(4u, p.index("b", 0, RWCString::exact));
    EXPECT_EQ(3u, p.index(std::string("\0b", 2).data(), 2, 0, RWCString::exact));
    // Bytes 2..4 of p are "a\0b", the first three bytes of kBin.
    RWCString sub = p(2, 3);
    EXPECT_EQ(std::string(kBin, 3), sub.stdString());

    std::ostringstream os;
    os << s;
    EXPECT_EQ(std::string(kBin, 5), os.str());
}

TEST(RWCString, CompareWithAndWithoutCase) {
    struct Case {
        const char* a;
        const char* b;
        int exact;
        int ignore;
    } cases[] = {
        {"abc", "abc", 0, 0}, {"ABC", "abc", -1, 0}, {"abc", "ABD", 1, -1}, {"ab", "abc", -1, -1},
        {"", "", 0, 0},       {"b", "", 1, 1},       {"\xe9", "a", 1, 1}, // bytes compare unsigned
    };
    for (const auto& c : cases) {
        RWCString a(c.a);
        // Only the sign of compareTo is checked, so results are folded to -1, 0 or 1.
        auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
        EXPECT_EQ(c.exact, sign(a.compareTo(c.b))) << c.a << " vs " << c.b;
        EXPECT_EQ(c.ignore, sign(a.compareTo(c.b, RWCString::ignoreCase))) << c.a << " vs " << c.b;
        EXPECT_EQ(c.exact, sign(a.compareTo(RWCString(c.b)))) << c.a << " vs " << c.b;
    }
    // A null argument must compare below a non-empty string.
    EXPECT_EQ(0, RWCString("x").compareTo(nullptr) > 0 ? 0 : 1);
    // Hashing with ignoreCase folds case, so case variants share a hash; the default hash keeps
    // case.
    EXPECT_EQ(RWCString("MiXed").hash(RWCString::ignoreCase), RWCString("mixed").hash(RWCString::ignoreCase));
    EXPECT_NE(RWCString("MiXed").hash(), RWCString("mixed").hash());
}

TEST(RWCString, StripIndexFirstLast) {
    RWCString s("  a b  ");
    EXPECT_EQ(RWCString("a b  "), RWCString(s.strip(RWCString::leading)));
    EXPECT_EQ(RWCString("  a b"), RWCString(s.strip(RWCString::trailing)));
    // With no argument, strip removes trailing characters only, as the trailing case shows.
    EXPECT_EQ(RWCString("  a b"), RWCString(s.strip()));
    EXPECT_EQ(RWCString("a b"), RWCString(s.strip(RWCString::both)));
    EXPECT_EQ(RWCString("x"), RWCString(RWCString("\n\nx\n").strip(RWCString::both, '\n')));
    // Stripping every character leaves an empty result, which counts as null.
    EXPECT_TRUE(RWCString("   ").strip(RWCString::both).isNull());
    EXPECT_TRUE(RWCString().strip(RWCString::both).isNull());

    RWCString t("key=value=more");
    EXPECT_EQ(3u, t.first('='));
    EXPECT_EQ(9u, t.last('='));
    EXPECT_EQ(RW_NPOS, t.first('#'));
    EXPECT_EQ(RW_NPOS, t.last('#'));
    EXPECT_EQ(4u, t.index("value"));
    // "value" starts at 4, so a search from 5 finds nothing; a start past the end, as with 99,
    // also gives RW_NPOS rather than an error.
    EXPECT_EQ(RW_NPOS, t.index("value", 5));
    EXPECT_EQ(4u, t.index("VALUE", 0, RWCString::ignoreCase));
    EXPECT_EQ(RW_NPOS, t.index("VALUE"));
    EXPECT_EQ(RW_NPOS, t.index("e", 99));
    EXPECT_TRUE(t.contains("=more"));
    EXPECT_FALSE(t.contains("MORE"));
    EXPECT_TRUE(t.contains("MORE", RWCString::ignoreCase));
    // first with a string finds the earliest byte from that set: 'y' at 2 comes before '=' at 3.
    EXPECT_EQ(2u, t.first("=y"));
    EXPECT_EQ(2u, t.occurrencesOf('='));
}

TEST(RWCString, EditingOperations) {
    RWCString s("hello world");
    // remove(5, 6) drops " world"; the one-argument remove(5) drops everything from 5 to the end.
    s.remove(5, 6);
    EXPECT_EQ(RWCString("hello"), s);
    s.append(" there").remove(5);
    EXPECT_EQ(RWCString("hello"), s);
    // In C++17 the first insert runs before s.length() is evaluated, so "!" goes in at 8, the end
    // of ">> hello".
    s.insert(0, ">> ").insert(s.length(), "!");
    EXPECT_EQ(RWCString(">> hello!"), s);
    // "[" replaces ">> ", giving "[hello!"; then the "!" at 6 becomes "]".
    s.replace(0, 3, "[").replace(6, 1, "]");
    EXPECT_EQ(RWCString("[hello]"), s);
    s.remove(1, 100); // cut at the end
    EXPECT_EQ(RWCString("["), s);
    // The (char, count) form prepends count copies of the character.
    s.prepend('x', 2);
    EXPECT_EQ(RWCString("xx["), s);

    RWCString u("MiXeD 1");
    // The free toLower and toUpper return changed copies; the member toUpper changes u in place.
    EXPECT_EQ(RWCString("mixed 1"), toLower(u));
    EXPECT_EQ(RWCString("MIXED 1"), toUpper(u));
    u.toUpper();
    EXPECT_EQ(RWCString("MIXED 1"), u);

    EXPECT_TRUE(RWCString().isNull());
    EXPECT_TRUE(RWCString(static_cast<const char*>(nullptr)).isNull());
    EXPECT_FALSE(RWCString(" ").isNull());
    EXPECT_EQ(RWCString("ab"), RWCString("a") + "b");
    EXPECT_EQ(RWCString("ab"), "a" + RWCString("b"));
    EXPECT_STREQ("ab", static_cast<const char*>(RWCString("ab")));

    // Assigning to a substring replaces that range of the string, even when
    // the new text is the string itself.
    RWCString r("##tag");
    // The substring covers "##", and assigning "#" puts the one byte in place of those two.
    r(0, 2) = "#";
    EXPECT_EQ(RWCString("#tag"), r);
    RWCString self("ab");
    // The source is the string being changed: "b" is replaced by the old value "ab", giving "aab".
    self(1, 1) = self;
    EXPECT_EQ(RWCString("aab"), self);
    RWCString sub("abcdef");
    sub = sub(2, 3);
    EXPECT_EQ(RWCString("cde"), sub);
}

TEST(RWCString, BadPositionsRaiseThroughTheErrorHook) {
    static int calls;
    calls = 0;
    // rwSetErrHandler returns the previous hook so it can be restored at the end; the counting
    // hook returns normally, and the library then throws RWxmsg.
    rwErrHandler previous = rwSetErrHandler([](const RWxmsg&) { ++calls; });
    RWCString s("abc");
    // Each is out of range for "abc": a substring running past the end, index 3, and start 4 for
    // remove and insert. Insert at 3, the end, is allowed.
    EXPECT_THROW(s(2, 2), RWxmsg);
    EXPECT_THROW(s[3], RWxmsg);
    EXPECT_THROW(s.remove(4, 1), RWxmsg);
    EXPECT_THROW(s.insert(4, "x"), RWxmsg);
    EXPECT_EQ(4, calls);
    EXPECT_EQ(RWCString("abc"), s); // nothing changed
    // A hook that throws its own exception replaces the library's.
    rwSetErrHandler([](const RWxmsg& e) { throw std::string(e.why()); });
    EXPECT_THROW(s[7], std::string);
    rwSetErrHandler(previous);
}

TEST(RWCTokenizer, RunsOfDelimitersCountAsOneAndTheEndGivesEmptyTokens) {
    struct Case {
        const char* text;
        const char* delims;
        std::vector<std::string> tokens;
    } cases[] = {
        {"==x", "=", {"x"}},
        {"key=value", "=", {"key", "value"}},
        {"key==value=", "=", {"key", "value"}},
        {"a\n\nb\n", "\n", {"a", "b"}},
        {"", "=", {}},
        {"===", "=", {}},
        {"a;b=c;;d", ";=", {"a", "b", "c", "d"}},
        {" x ", "=", {" x "}}, // blanks are kept
    };
    for (const auto& c : cases) {
        RWCString s(c.text);
        RWCTokenizer next(s);
        std::vector<std::string> got;
        RWCString tok;
        // An empty token ends the loop, so trailing delimiters add no tokens.
        while (!(tok = next(c.delims)).isNull()) {
            got.emplace_back(tok.data(), tok.length());
        }
        EXPECT_EQ(c.tokens, got) << c.text;
        // Once exhausted it keeps giving empty tokens.
        EXPECT_TRUE(next(c.delims).isNull());
        EXPECT_TRUE(next(c.delims).isNull());
    }
    // Delimiters may change from call to call (key up to "=", then the rest of the line).
    RWCString line("=k=v=w\nnext");
    RWCTokenizer t(line);
    // The leading "=" is skipped and "k" ends at the next "="; that delimiter is left in place for
    // the next call.
    EXPECT_EQ(RWCString("k"), RWCString(t("=")));
    RWCString v = t("=\n");
    // After "v" the "=" stays unread, and "=" is not in this call's set, so the token is "=w" up
    // to the newline.
    RWCString rest = t("\n");
    EXPECT_EQ(RWCString("v"), v);
    EXPECT_EQ(RWCString("=w"), rest);
    EXPECT_EQ(RWCString("next"), RWCString(t("\n")));
}

} // namespace
