/*
 * Tests the message catalogue: puxmsom opens a catalogue file, given by path and length, into an
 * 8-byte handle; puxmsrm formats a message by identifier into a caller's descriptor with up to ten
 * parameter strings; puxmscm closes the catalogue. The fixture opens the fixture catalogue before
 * each test and closes it afterwards. Retrieval takes no handle argument. Status codes distinguish
 * unknown identifiers, a closed catalogue, bad handles and bad arguments, and when there is no
 * message text the output still carries the identifier.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/services/pux.h"

namespace {

// Path of the catalogue the fixture opens; the expected texts below depend on its contents.
const std::string kCatalogue = std::string(ZEV_FIXTURE_DIR) + "/ZEVMSGS";

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(puxmsom(kCatalogue.c_str(), static_cast<int>(kCatalogue.size()), handle), PUX_OK);
    }
    void TearDown() override {
        char copy[8];
        // Closes through a copy of the handle. The status is not checked, so a test that has
        // already closed the catalogue does not fail here.
        std::memcpy(copy, handle, sizeof copy);
        puxmscm(copy);
    }

    // Retrieves like the message log: ten parameter strings, empty beyond the message's own.
    static int retrieve(const char* id, int numParms, std::initializer_list<const char*> given,
                        std::string& out, std::uint16_t capacity = 256, int* length = nullptr) {
        // Unused slots are empty strings rather than null, so all ten arguments passed to puxmsrm
        // are valid strings.
        const char* p[10] = {"", "", "", "", "", "", "", "", "", ""};
        int i = 0;
        for (const char* g : given) p[i++] = g;
        char buffer[512];
        // Filling with '#' makes any byte written beyond the capacity show up in the check below.
        std::memset(buffer, '#', sizeof buffer);
        char work[256];
        // The middle field is the capacity puxmsrm may fill and the last is the length it reports;
        // the capacity may be smaller than the 512-byte buffer so that truncation can be tested.
        PUX_Desc text = {buffer, capacity, 0};
        PUX_Desc scratch = {work, 256, 0};
        int status = puxmsrm(id, &text, &scratch, numParms, p[0], p[1], p[2], p[3], p[4], p[5],
                             p[6], p[7], p[8], p[9]);
        // Takes exactly the reported length; nothing after it is part of the result.
        out.assign(buffer, text.length);
        if (length) *length = text.length;
        // Nothing is written past the capacity.
        EXPECT_EQ(buffer[capacity + 1], '#');
        return status;
    }

    char handle[8] = {};
};

TEST_F(Catalogue, TextsBeginWithTheIdentifierAndCarryTheParameters) {
    struct Case {
        const char* id;
        int numParms;
        std::initializer_list<const char*> parms;
        const char* expected;
    };
    // Each case gives the parameter count the message expects, and only that many of the given
    // strings are substituted: a count of 1 leaves the second placeholder empty.
    const Case cases[] = {
        {"ZEV0001I", 0, {}, "ZEV0001I The agent has started."},
        {"ZEV0007I", 2, {"@Interval", "60"}, "ZEV0007I Parameter @Interval has value 60."},
        {"ZEV0030E", 2, {"open /proc/5/stat", "errno=2, No such file or directory"},
         "ZEV0030E System call open /proc/5/stat failed: errno=2, No such file or directory"},
        {"ZEV0110I", 10, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
         "ZEV0110I Ten: a b c d e f g h i j end"},
        // Parameters beyond the message's count are not used.
        {"ZEV0007I", 1, {"x", "ignored"}, "ZEV0007I Parameter x has value ."},
        // A parameter holding '%' is taken as it is; %% and unknown % forms in the text.
        {"ZEV0005E", 10, {"%2", "B", "", "", "", "", "", "", "", "TEN"},
         "ZEV0005E Code %2 is 100% bad, %x stays, %2B adjacent, TEN%2 too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string text;
        EXPECT_EQ(retrieve(c.id, c.numParms, c.parms, text), PUX_OK);
        EXPECT_EQ(text, c.expected);
    }
}

TEST_F(Catalogue, TextIsCutToTheCallersCapacity) {
    const char* full = "ZEV0007I Parameter @Interval has value 60.";
    // The full text is 42 characters, so capacities 41, 42 and 43 test a cut by one, an exact fit
    // and room to spare; capacity 0 gives an empty text, still with status PUX_OK.
    for (std::uint16_t capacity : {0, 1, 8, 9, 20, 41, 42, 43, 256}) {
        SCOPED_TRACE(capacity);
        std::string text;
        int length = -1;
        EXPECT_EQ(retrieve("ZEV0007I", 2, {"@Interval", "60"}, text, capacity, &length), PUX_OK);
        // The reported length is the capacity when that is smaller than the text, otherwise the
        // text's own length.
        std::size_t expected = std::min<std::size_t>(capacity, std::strlen(full));
        EXPECT_EQ(static_cast<std::size_t>(length), expected);
        EXPECT_EQ(text, std::string(full, expected));
    }
}

// Without its text a message still shows its identifier and every parameter it was given.
TEST_F(Catalogue, UnknownIdentifierAndClosedCatalogueGiveTheIdentifierAndParameters) {
    std::string text;
    // Three of the four given strings are within the count, so only those appear, each one quoted,
    // the empty one included.
    EXPECT_EQ(retrieve("ZEV0142E", 3, {"server1", "", "x y", "beyond the count"}, text), PUX_UNKNOWN_ID);
    EXPECT_EQ(text, "ZEV0142E (no text: not in the message catalogue) \"server1\" \"\" \"x y\"");

    char copy[8];
    // Closes the fixture's catalogue now, so the later retrievals in this test find it closed.
    std::memcpy(copy, handle, sizeof copy);
    EXPECT_EQ(puxmscm(copy), PUX_OK);
    EXPECT_EQ(retrieve("ZEV0001I", 0, {}, text), PUX_NOT_OPEN);
    EXPECT_EQ(text, "ZEV0001I (no text: the message catalogue is not open)");
    int length = -1;
    // The no-text form is cut to the 12-byte capacity like any text, and the reported length is
    // 12.
    EXPECT_EQ(retrieve("ZEV0007I", 2, {"@Interval", "60"}, text, 12, &length), PUX_NOT_OPEN);
    EXPECT_EQ(length, 12);
    EXPECT_EQ(text, "ZEV0007I (no");
    // Closing the same handle a second time is refused with PUX_BAD_HANDLE, and TearDown's
    // unchecked close meets the same refusal.
    EXPECT_EQ(puxmscm(copy), PUX_BAD_HANDLE);
}

TEST_F(Catalogue, PathIsTakenByItsLength) {
    std::string longer = kCatalogue + "-not-part-of-the-path";
    char h[8];
    // Only the first length characters of the path are used, so the suffix is ignored and the real
    // catalogue opens.
    EXPECT_EQ(puxmsom(longer.c_str(), static_cast<int>(kCatalogue.size()), h), PUX_OK);
    std::string text;
    EXPECT_EQ(retrieve("ZEV0001I", 0, {}, text), PUX_OK);
    EXPECT_EQ(text, "ZEV0001I The agent has started.");
    std::memcpy(handle, h, sizeof h);  // TearDown closes this one
}

TEST(CatalogueOpen, MissingCatalogueGivesANonzeroStatus) {
    char h[8];
    const std::string missing = "/nonexistent-zev-dir/ZEVMSGS";
    // A missing file gives PUX_CANNOT_OPEN, while a null path or a zero length gives
    // PUX_BAD_ARGUMENT.
    EXPECT_NE(puxmsom(missing.c_str(), static_cast<int>(missing.size()), h), PUX_OK);
    EXPECT_EQ(puxmsom(missing.c_str(), static_cast<int>(missing.size()), h), PUX_CANNOT_OPEN);
    EXPECT_EQ(puxmsom(nullptr, 5, h), PUX_BAD_ARGUMENT);
    EXPECT_EQ(puxmsom(missing.c_str(), 0, h), PUX_BAD_ARGUMENT);
    // A directory is not a catalogue either.
    EXPECT_NE(puxmsom("/", 1, h), PUX_OK);
}

TEST(CatalogueOpen, LinesEndingInCarriageReturnAreRead) {
    char path[] = "/tmp/zevmsgs-XXXXXX";
    // mkstemp replaces the X's with a unique name and creates the file, so path holds the real
    // name afterwards.
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    // Each line ends in CR LF, and the CR must not become part of the message text.
    const char content[] = "ZEV0002E Failed %1 %2 %3\r\nZEV0009I Done\r\n";
    // The array's terminating NUL is not written.
    ASSERT_EQ(::write(fd, content, sizeof content - 1), static_cast<ssize_t>(sizeof content - 1));
    ::close(fd);
    char h[8];
    ASSERT_EQ(puxmsom(path, static_cast<int>(std::strlen(path)), h), PUX_OK);
    char buffer[64];
    PUX_Desc text = {buffer, sizeof buffer, 0};
    // A null scratch descriptor is accepted.
    EXPECT_EQ(puxmsrm("ZEV0009I", &text, nullptr, 0, "", "", "", "", "", "", "", "", "", ""),
              PUX_OK);
    EXPECT_EQ(std::string(buffer, text.length), "ZEV0009I Done");
    // A null parameter within the count is substituted as empty, which leaves two spaces between a
    // and c.
    EXPECT_EQ(puxmsrm("ZEV0002E", &text, nullptr, 3, "a", nullptr, "c", "", "", "", "", "", "",
                      ""),
              PUX_OK);
    EXPECT_EQ(std::string(buffer, text.length), "ZEV0002E Failed a  c");
    EXPECT_EQ(puxmscm(h), PUX_OK);
    ::unlink(path);
}

}  // namespace
