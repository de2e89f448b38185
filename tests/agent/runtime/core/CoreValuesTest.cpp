// Value types and helpers of the runtime core: return codes, exceptions, elements, the
// hex dump, error texts, collectables, memory counters and the product-event collector.
#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVCollectableString.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVUtilities.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWFactory.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// A default code is 0 and reports OK; a code compares equal to another code or to a plain integer
// with the same value.
TEST(ZEVReturnCodeTest, ValueSemanticsAndDescriptions) {
    ZEVReturnCode none;
    EXPECT_EQ(1, none.OK());
    EXPECT_EQ(0, none.bad());
    ZEVReturnCode seven(7u);
    EXPECT_EQ(0, seven.OK());
    EXPECT_EQ(1, seven.bad());
    EXPECT_EQ(1, seven == ZEVReturnCode(ZEVReturnCode::UnableLocateApplicationServer));
    EXPECT_EQ(0, seven == none);
    EXPECT_EQ(1, seven == 7);

    struct Case {
        unsigned code;
        const char* text;
    } cases[] = {
        {0, "OK"},
        {1, "RW Utility library storage allocation failure"},
        {5, "An exception was caught"},
        {7, "Unable to locate the application server"},
        {125, "Java exception thrown during WAS master repository modification, please check out Java TAV6 log for more information"},
        {171, "Service Task Shutting Down"},
        {172, "Unknown"},
        {4000000000u, "Unknown"},
    };
    for (const Case& c : cases) {
        // The static and member forms give the same text; 171 is the highest code with a
        // description here, and 172 and above, up to 4000000000, read as Unknown.
        EXPECT_STREQ(c.text, ZEVReturnCode::getDescription(c.code)) << c.code;
        EXPECT_STREQ(c.text, ZEVReturnCode(c.code).getDescription()) << c.code;
    }

    // Codes past the table are carried like any other.
    ZEVReturnCode big;
    // The plain unsigned assignment and the conversion back keep 500 unchanged, and a code of 500
    // counts as bad.
    big = 500u;
    EXPECT_EQ(500u, static_cast<unsigned>(big));
    EXPECT_EQ(1, big.bad());
    EXPECT_EQ(1, big == ZEVReturnCode(500u));
}

TEST(ZEVExceptionTest, DefaultsAndAssignment) {
    ZEVException plain;
    EXPECT_EQ(0, plain.isRecoverable());
    EXPECT_EQ(0, plain.displayOK());
    EXPECT_EQ(ZEVException::MessageOnly, plain.getDumpOption());
    EXPECT_EQ(ZEVException::Error, plain.getSeverity());
    EXPECT_EQ(ZEVException::Display, plain.getDisplayOption());
    // The exception type is the description of the return code, so a default exception reads OK
    // and code 7 reads its table text.
    EXPECT_STREQ("OK", plain.getExceptionType());

    ZEVException fromCode(ZEVReturnCode(7u));
    EXPECT_STREQ("Unable to locate the application server", fromCode.getExceptionType());
    EXPECT_EQ(0, fromCode.isRecoverable());
    EXPECT_EQ(0u, fromCode.getSystemCode());

    ZEVException full(ZEVReturnCode::DeadlockAverted, 1, 0, ZEVException::DumpAll,
                      ZEVException::Informational, ZEVException::DoNotDisplay);
    // Assigning a return code replaces the severity, display, dump and recoverable settings given
    // at construction with the defaults, and keeps only the new code.
    full = ZEVReturnCode(9u);
    EXPECT_EQ(ZEVException::Error, full.getSeverity());
    EXPECT_EQ(ZEVException::Display, full.getDisplayOption());
    EXPECT_EQ(ZEVException::MessageOnly, full.getDumpOption());
    EXPECT_EQ(0, full.isRecoverable());
    EXPECT_EQ(9u, static_cast<unsigned>(full.getReturnCode()));
}

TEST(ZEVExceptionTest, LogExceptionMessageMarksOnlyDumpedDisplays) {
    struct Case {
        ZEVException::_DumpOption dump;
        ZEVException::_ShouldDisplayMessage display;
        int marked;
    } cases[] = {
        {ZEVException::DumpAll, ZEVException::Display, 1},
        {ZEVException::MessageOnly, ZEVException::Display, 0},
        {ZEVException::DumpAll, ZEVException::DoNotDisplay, 0},
    };
    for (const Case& c : cases) {
        ZEVException e(ZEVReturnCode::ExceptionCaught, 0, 0, c.dump, ZEVException::Error, c.display);
        // displayOK is set only when the exception is both dumped in full and meant for display;
        // the null argument is accepted.
        e.logExceptionMessage(nullptr);
        EXPECT_EQ(c.marked, e.displayOK());
        // The flag travels with copies, and a second call changes nothing.
        ZEVException copy(e);
        copy.logExceptionMessage(nullptr);
        EXPECT_EQ(c.marked, copy.displayOK());
    }
}

TEST(ZEVThreadRecoveryEnvironmentElementTest, IdentityAndNames) {
    static const char* const unit = "ZEVCTEST";
    static const char* const function = "Test::function";
    ZEVThreadRecoveryEnvironmentElement a(unit, function);
    ZEVThreadRecoveryEnvironmentElement b(unit, function);
    // Equality is identity: two elements built from the same unit and function pointers still
    // differ.
    EXPECT_EQ(1, a == a);
    EXPECT_EQ(0, a == b);
    // EXPECT_EQ compares pointers here, so the getters return the very pointers the element was
    // built with.
    EXPECT_EQ(unit, a.getUnit());
    EXPECT_EQ(function, a.getFunction());
    EXPECT_EQ(32765, a.isA());
    a.setException(ZEVException(ZEVReturnCode(7u)));
    EXPECT_EQ(7u, static_cast<unsigned>(a.getCurrentException()->getReturnCode()));
    // The copy constructor carries the current exception over to the new element.
    ZEVThreadRecoveryEnvironmentElement* heap = new ZEVThreadRecoveryEnvironmentElement(a);
    EXPECT_EQ(7u, static_cast<unsigned>(heap->getCurrentException()->getReturnCode()));
    delete heap;
}

namespace {
std::string snap(const std::vector<unsigned char>& bytes, const char* title = nullptr) {
    // Seeding the output with text shows that SnapHex replaces the string's content rather than
    // appending to it; the empty case below comes back empty.
    RWCString out("left over");
    SnapHex(bytes.data(), static_cast<int>(bytes.size()), title, &out);
    return std::string(out.data(), out.length());
}

// One expected line: offset and hex, then '*' and the characters from offset 41, then the
// closing '*' at offset 58.
std::string snapLine(std::string hex, const std::string& characters) {
    // Each expected line is 60 characters: the hex padded to column 41, '*', the characters,
    // padding to column 58, '*' and a newline.
    hex.append(41 - hex.size(), ' ');
    hex += "*" + characters;
    hex.append(58 - hex.size(), ' ');
    return hex + "*\n";
}
}  // namespace

TEST(SnapHexTest, LineLayout) {
    // 'A' 'B' '%' LF NUL: the percent sign doubled, the rest of the column blank.
    std::string one = snap({0x41, 0x42, 0x25, 0x0A, 0x00});
    // The offset is four hex digits and '-', bytes are grouped four to a word with blanks between
    // words, and LF and NUL show as '.'.
    EXPECT_EQ(snapLine("0000-4142250A 00", "AB%%.."), one);
    EXPECT_EQ(60u, one.size());

    // 17 bytes: a full line and a line holding the one byte at 0x10.
    std::vector<unsigned char> bytes;
    for (int i = 0; i < 16; ++i)
        bytes.push_back(static_cast<unsigned char>(0x1C + i));  // 0x1C..0x2B: 0x1F dot, 0x20 blank, 0x25 doubled
    bytes.push_back(0x7F);
    std::string two = snap(bytes);
    // Two lines of fixed width 60 make 120 characters, so the extra '%' does not lengthen its
    // line.
    ASSERT_EQ(120u, two.size());
    std::string first = two.substr(0, 60);
    std::string second = two.substr(60);
    // The doubled "%" pushes the last character ("+") under the closing "*".
    EXPECT_EQ("0000-1C1D1E1F 20212223 24252627 28292A2B *.... !\"#$%%&'()**\n", first);
    // The second line's offset is 0010, the byte count in hex, and 0x7F shows as '.'.
    EXPECT_EQ(snapLine("0010-7F", "."), second);

    // 0x7E shows as itself.
    EXPECT_EQ('~', snap({0x7E})[42]);
}

TEST(SnapHexTest, TitleEmptyAndTraceOutput) {
    std::string titled = snap({0x30}, "Buffer");
    // The title line starts with the title, three blanks and '@'; with one data line the output
    // holds two newlines.
    EXPECT_EQ(0u, titled.find("Buffer   @"));
    EXPECT_EQ(2u, static_cast<size_t>(std::count(titled.begin(), titled.end(), '\n')));

    EXPECT_EQ("", snap({}));
    RWCString out("x");
    // A negative length returns 0 and leaves the output empty, although it held text before.
    EXPECT_EQ(0, SnapHex(reinterpret_cast<const unsigned char*>("abc"), -1, "t", &out));
    EXPECT_EQ(0u, out.length());

    // Without an output string every line goes to the trace, as data, whatever the flags.
    TAV6_Capture capture;
    unsigned char data[20] = {0x25, 0x25, 0x25};
    // The '%s' in the title comes out as text, not as a format; 20 bytes make one full line and
    // one line of four bytes, the unset ones zero.
    SnapHex(data, 20, "100%s title", nullptr);
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(0u, lines[0].text.find("100%s title   @"));
    EXPECT_EQ(0u, lines[1].text.find("0000-25252500"));
    EXPECT_EQ(0u, lines[2].text.find("0010-00000000"));
}

TEST(UtilitiesTest, ErrorTextCompareAndName) {
    RWCString out;
    std::string expected = std::string("errno=2, ") + std::strerror(2);
    // The text is 'errno=', the number, a comma and a blank, then the C library's message for that
    // number.
    EXPECT_STREQ(expected.c_str(), ZEVGetLastError(&out, 2));
    errno = 13;
    // A number of 0 makes the call use the current errno instead.
    EXPECT_EQ(0u, std::string(ZEVGetLastError(&out, 0)).find("errno=13, "));

    // Comparison ignores case and gives a negative, zero or positive result, as strcmp does.
    EXPECT_EQ(0, ZEVstricmp("MiNoR", "minor"));
    EXPECT_LT(ZEVstricmp("abc", "ABD"), 0);
    EXPECT_GT(ZEVstricmp("b", "A"), 0);

    char name[8] = "host";
    NT_GetName(name, sizeof name);
    // Here the call leaves the buffer holding an empty name, overwriting the 'host' it held.
    EXPECT_EQ(0, name[0]);
}

TEST(ZEVCollectableTest, FactoryClassIdAndStrings) {
    ZEVCollectable plain;
    EXPECT_EQ(0, plain.isA());
    // The factory builds an object from its class name, and both ways of building it report class
    // id 0.
    RWCollectable* made = rwCreateFromFactory("ZEVCollectable");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(0, made->isA());
    delete made;

    ZEVCollectableString* a = new ZEVCollectableString(RWCString("server1"));
    ZEVCollectableString b(RWCString("server1"));
    // Strings with equal text compare equal and hash alike, though one is on the heap and one on
    // the stack.
    EXPECT_TRUE(a->isEqual(&b));
    EXPECT_EQ(a->hash(), b.hash());
    delete a;
}

TEST(ZEVMemoryManagerTest, CountersTrackAllocationAndHighWaterMark) {
    std::size_t before = ZEVMemoryManager::currentAllocation();
    void* block = ZEVMemoryManager::operator new(100);
    ASSERT_NE(nullptr, block);
    // Allocating through the manager adds exactly the requested size to the running count, and the
    // high-water mark is at least that count.
    EXPECT_EQ(before + 100, ZEVMemoryManager::currentAllocation());
    EXPECT_GE(ZEVMemoryManager::highWaterMark(), before + 100);
    EXPECT_EQ(2, ZEVMemoryManager::heapTraceState());
    // The size passed to delete is what gets subtracted, so it must match the allocated size for
    // the count to stay true.
    ZEVMemoryManager::operator delete(block, 100);
    EXPECT_EQ(before, ZEVMemoryManager::currentAllocation());

    // Objects of derived classes are counted with their size.
    ZEVCollectable* object = new ZEVCollectable;
    // Creating a ZEVCollectable with new goes through the manager and adds sizeof(ZEVCollectable)
    // to the count.
    EXPECT_EQ(before + sizeof(ZEVCollectable), ZEVMemoryManager::currentAllocation());
    delete object;
    EXPECT_EQ(before, ZEVMemoryManager::currentAllocation());

    // The count never goes below zero.
    void* small = ZEVMemoryManager::operator new(16);
    // Subtracting more than the current count leaves it at zero instead of wrapping the unsigned
    // value.
    ZEVMemoryManager::operator delete(small, ZEVMemoryManager::currentAllocation() + 1000);
    EXPECT_EQ(0u, ZEVMemoryManager::currentAllocation());

    // Without heap tracing the walk prints nothing.
    TAV6_Capture capture;
    ZEVMemoryManager::heapWalk();
    EXPECT_EQ(0u, capture.lines().size());
}
