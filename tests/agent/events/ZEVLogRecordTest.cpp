// Parsing of log records (both body forms, dates, times, severities) through processLine,
// and the two severity tables.
#include "EventTestSupport.h"

#include "agent/events/ZEVLogFile.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One record fed to processLine and the single event it should file. When taken is false, only the
// absence of any event is checked, and the other fields keep their defaults.
struct RecordCase {
    const char* name;
    std::string record;
    bool taken;
    std::string stamp = "", threadId = "", component = "", msgId = "", message = "";
    int severity = 0;
};

// Builds a case that expects exactly one event carrying these fields.
RecordCase taken(const char* name, const std::string& record, const std::string& stamp, const std::string& threadId,
                 const std::string& component, const std::string& msgId, const std::string& message, int severity) {
    return RecordCase{name, record, true, stamp, threadId, component, msgId, message, severity};
}

RecordCase dropped(const char* name, const std::string& record) {
    RecordCase c;
    c.name = name;
    c.record = record;
    c.taken = false;
    return c;
}

// Stamp is Header's time as the event carries it. After the leading 1 come year, month, day, hour,
// minute, second and three-digit milliseconds, so 9/26/04 14:03:55:123 gives 1 04 09 26 14 03 55
// 123.
const std::string Header = "[9/26/04 14:03:55:123 EDT] ";
const std::string Stamp = "1040926140355123";

// The fixed form reads a thread id, a component, a severity letter and an optional ID ending in a
// colon. The keyed form takes the component after the last dot of source=, and takes the message
// from the next line without its leading whitespace and line end. With no dot, the component keeps
// the text after "source", which gives =Server.
std::vector<RecordCase> recordCases() {
    // The closing bracket must sit between index 21 and 39: in [9/26/04 14:3:55:1 E] it is at
    // index 20, so the record is dropped. Slash dates read month/day/year and dotted dates read
    // year.month.day; 04-9-26 and month 13 are dropped. Milliseconds are zero-padded, so 7 becomes
    // 007. A ten-digit thread field is split so that eight characters form the thread id and 89
    // the component, with severity 0.
    return {
        taken("fixed with message id", Header + "0000000a WebContainer  A ABCD0001I: Web module started.\n",
         Stamp, "0000000a", "WebContainer", "ABCD0001I", "Web module started.\n", 20),
        taken("fixed without message id", "[9/26/04 14:04:01:007 EDT] 0000001c SystemOut     O Hello from the application\n",
         "1040926140401007", "0000001c", "SystemOut", "", "Hello from the application\n", 4),
        taken("keyed over two lines",
         Header + "3f5f0fa0 A UOW= source=runtime.core.Server org=Vendor prod=WebSphere component=Application Server\n"
                  "          ABCD0002I: Server open for work.\n",
         Stamp, "3f5f0fa0", "Server", "ABCD0002I", "Server open for work.", 20),
        taken("keyed source without a dot",
         Header + "3f5f0fa0 W UOW= source=Server org=Vendor prod=WebSphere component=Application Server\n"
                  "\tno message id here\n",
         Stamp, "3f5f0fa0", "=Server", "", "no message id here", 21),
        taken("multi-line SystemErr",
         Header + "0000001c SystemErr     R java.lang.IllegalStateException: cart is empty\n"
                  "\tat com.shop.Cart.checkout(Cart.java:42)\n",
         Stamp, "0000001c", "SystemErr", "",
         "java.lang.IllegalStateException: cart is empty\n\tat com.shop.Cart.checkout(Cart.java:42)\n", 5),
        taken("id cut to nine", Header + "0000000a Comp A ABCDEFGHIJKL0001I: text\n", Stamp, "0000000a", "Comp",
         "ABCDEFGHI", "text\n", 20),
        taken("thread id and component cut by the pattern", Header + "0123456789 Component1234567890 A X1: t\n",
         Stamp, "01234567", "89", "", "omponent1234567890 A X1: t\n", 0),
        dropped("bracket at 20", "[9/26/04 14:3:55:1 E] 0000000a Comp A X1: t\n"),
        taken("bracket at 21", "[9/26/04 14:03:55:1 E] 0000000a Comp A X1: t\n", "1040926140355001", "0000000a",
         "Comp", "X1", "t\n", 20),
        taken("bracket at 39", "[9/26/04 14:03:55:123 EDTXXXXXXXXXXXXXX] 0000000a Comp A X1: t\n", Stamp,
         "0000000a", "Comp", "X1", "t\n", 20),
        dropped("bracket at 40", "[9/26/04 14:03:55:123 EDTXXXXXXXXXXXXXXX] 0000000a Comp A X1: t\n"),
        dropped("no closing bracket", "[9/26/04 14:03:55:123 EDT 0000000a Comp A X1: t\n"),
        dropped("month 13", "[13/26/04 14:03:55:123 EDT] 0000000a Comp A X1: t\n"),
        dropped("date without separators", "[04-9-26 14:03:55:123 EDT] 0000000a Comp A X1: t\n"),
        taken("dotted date", "[04.09.26 14:03:55:123 EDT] 0000000a Comp A X1: t\n", Stamp, "0000000a", "Comp",
         "X1", "t\n", 20),
        taken("milliseconds 7", "[9/26/04 14:03:55:7 EDT] 0000000a Comp A X1: t\n", "1040926140355007",
         "0000000a", "Comp", "X1", "t\n", 20),
        dropped("nothing after the header", Header),
        dropped("too few fixed fields", Header + "0000000a Comp\n"),
    };
}

class ZEVLogRecordTest : public ::testing::Test {
protected:
    // The events that processLine files for one record, with the given settings.
    std::vector<PushedEvent> parse(const std::string& record, const std::string& version = "6.1.0.0",
                                   const std::string& dateFormat = "") {
        // The settings and recorder are never handed to the file. They are built first and stay in
        // scope through processLine, which sees this version and date format and files its events
        // into the recorder.
        AgentSettings settings(version, dateFormat);
        LogEventRecorder recorder;
        ZEVLogFile file("unused.log", 60, 10, nullptr);
        file.processLine(record.c_str());
        return recorder.events();
    }
};

TEST_F(ZEVLogRecordTest, RecordsOfBothForms) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        std::vector<PushedEvent> events = parse(c.record);
        if (!c.taken) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        // An ASSERT here ends the whole test, so the cases after a wrong count are not run.
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.stamp, events[0].stamp);
        EXPECT_EQ(c.threadId, events[0].threadId);
        EXPECT_EQ(c.component, events[0].component);
        EXPECT_EQ(c.msgId, events[0].msgId);
        EXPECT_EQ(c.message, events[0].message);
        EXPECT_EQ(c.severity, events[0].severity);
    }
}

TEST_F(ZEVLogRecordTest, InvalidDateIsTracedAndDropped) {
    // The trace flags for the unit are switched for the parse and changed again before counting,
    // so the capture sees the trace written while the month-13 record is rejected.
    TAV6_SetFlags("ZEVCLGFI", 0x01);
    TAV6_Capture capture;
    EXPECT_TRUE(parse("[13/26/04 14:03:55:123 EDT] 0000000a Comp A X1: t\n").empty());
    TAV6_SetFlags("ZEVCLGFI", 0x80);
    EXPECT_EQ(1u, capture.count("Invalid Date/Time.  Message ignored"));
}

// A configured format names dd, mm and yy in any order and in either case, with a dot, slash or
// dash between them, and the date is read in that order. An unknown token such as xx drops the
// record.
TEST_F(ZEVLogRecordTest, ConfiguredDateFormats) {
    struct DateCase {
        const char* format;
        const char* date;
        bool taken;
    };
    // Each date is 26 September 2004 in its format's order.
    const DateCase cases[] = {
        {"DD.MM.YY", "26.09.04", true}, {"yy/mm/dd", "04/09/26", true}, {"yy/dd/mm", "04/26/09", true},
        {"mm/yy/dd", "09/04/26", true}, {"mm/dd/yy", "09/26/04", true}, {"dd/yy/mm", "26/04/09", true},
        {"dd/mm/yy", "26/09/04", true}, {"dd-mm-yy", "26-09-04", true}, {"xx/yy/zz", "26/09/04", false},
        // A format under 3 characters is ignored: the default rules read the date.
        {"dd", "9/26/04", true},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.date);
        std::vector<PushedEvent> events =
            parse(std::string("[") + c.date + " 14:03:55:123 EDT] 0000000a Comp A X1: t\n", "6.1", c.format);
        // Expects one event for a readable date and none otherwise; every taken date must give the
        // same Stamp.
        ASSERT_EQ(c.taken ? 1u : 0u, events.size());
        if (c.taken) {
            EXPECT_EQ(Stamp, events[0].stamp);
        }
    }
}

// The letter's value depends on the installed version. For 3.5 and 4.0, E maps to 12, X to 22 and
// e to 0. For 5.1, 6.x and an empty version, E maps to 22, e to 12, Z to 99 and m to 3. Q gives 0
// under both.
TEST_F(ZEVLogRecordTest, SeverityTableFollowsTheInstalledVersion) {
    struct SeverityCase {
        const char* version;
        char letter;
        int severity;
    };
    const SeverityCase cases[] = {
        {"3.5.7", 'E', 12}, {"4.0.7", 'E', 12}, {"4.0.7", 'X', 22}, {"4.0.7", 'e', 0}, {"5.1.1.3", 'E', 22},
        {"6.1.0.0", 'E', 22}, {"", 'E', 22},    {"6.0", 'e', 12},  {"6.0", 'Z', 99},  {"6.0", 'Q', 0},
        {"3.5", 'Q', 0},      {"6.0", 'm', 3},
    };
    for (const SeverityCase& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.letter);
        std::vector<PushedEvent> events = parse(Header + "0000000a Comp " + c.letter + " X1: t\n", c.version);
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(c.severity, events[0].severity);
    }
    // Without a version source (no PMI data collector) the version-5 letters apply.
    ZEVLogEventSample sample;
    sample.setSeverity("E");
    EXPECT_EQ(22, sample.getSeverity());
}

// A fixed-form message is cut to 256 characters. In the keyed form, the component after the dot is
// cut to 99 characters. The next line has no ID colon, so msgId stays empty and the message still
// fills 256 characters.
TEST_F(ZEVLogRecordTest, LongBodiesAreCut) {
    std::string body(300, 'b');
    std::vector<PushedEvent> events = parse(Header + "0000000a Comp A X1: " + body + "\n");
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(std::string(256, 'b'), events[0].message);

    std::string keyedLine(400, 'k');
    events = parse(Header + "3f5f0fa0 A UOW= source=a." + std::string(150, 'c') +
                   " org=o prod=p component=c\n" + keyedLine + "\n");
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(std::string(99, 'c'), events[0].component);
    EXPECT_EQ("", events[0].msgId);
    EXPECT_EQ(256u, events[0].message.size());
}

// Records with huge fields, numbers past 32 bits, negative parts, or nothing but a bracket are
// parsed under two versions and an odd date format, and the only requirement is that each parse
// returns. A normal record afterwards must still parse, with its 20-letter ID cut to nine.
TEST_F(ZEVLogRecordTest, HostileRecordsRunClean) {
    const std::string huge(10000, 'A');
    const std::string hostile[] = {
        "[" + huge + "]",
        "[" + std::string(30, 'x') + "]" + huge,
        Header + huge + " " + huge + " " + huge + " " + huge + ": " + huge,
        Header + "t A UOW= source=" + huge + " org= prod= component=\n" + huge,
        Header + "t A UOW= source= org= prod= component=",
        "[9/26/04 " + huge + "] x",
        "[99999999999999999999/99999999999/4294967295 99999999999:1:1:1 Z] t c A X: m",
        "[4294967295/1/4294967295 1:1:1:1 Z] t c A X: m",
        "[-1/-1/-1 -1:-1:-1:-1 Z] t c A X: m",
        "",
        "[",
        "]",
    };
    for (const std::string& record : hostile)
        parse(record, "6.1", "");
    for (const std::string& record : hostile)
        parse(record, "4.0", "d%m%y");
    std::vector<PushedEvent> events = parse(Header + "0000000a Comp A " + std::string(20, 'A') + ": text\n");
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ("AAAAAAAAA", events[0].msgId);
}

// copyMessage writes at most n bytes and fills the unused part of them with zeros, leaving byte n
// alone. A longer message is cut to n bytes with no terminator, so abcdefgh gives abcde followed
// by the untouched x.
TEST(ZEVLogEventSampleTest, CopiesZeroFillAndTimeStampsCarryMilliseconds) {
    ZEVLogEventSample sample;
    sample.setMessage("abc");
    char buffer[6];
    std::memset(buffer, 'x', sizeof buffer);
    sample.copyMessage(buffer, 5);
    EXPECT_EQ(0, std::memcmp("abc\0\0x", buffer, 6));
    sample.setMessage("abcdefgh");
    sample.copyMessage(buffer, 5);
    EXPECT_EQ(0, std::memcmp("abcdex", buffer, 6));

    // Seven milliseconds are stamped as 007. The copy and the clone carry the same message and
    // stamp; the clone is allocated by clone and must be deleted here.
    ZEVTime time(RWDate(26, 9, 2004), 14, 3, 55, RWZone::local());
    sample.setTimeStamp(&time, 7);
    EXPECT_EQ("1040926140355007", std::string(sample.getTimeStamp().data()));
    ZEVLogEventSample copy(sample);
    ZEVLogEventSample* clone = sample.clone();
    EXPECT_EQ(std::string(sample.getMessage().data()), clone->getMessage().data());
    EXPECT_EQ(std::string(copy.getTimeStamp().data()), clone->getTimeStamp().data());
    delete clone;
}

TEST(ZEVLogFileNameTest, NamesAreNormalised) {
    RWCString name("C:\\logs\\!server1!.log");
    EXPECT_STREQ("C:/logs/server1!.log", ZEVLogFile::getOSFileName(&name));
    EXPECT_EQ(nullptr, ZEVLogFile::getOSFileName(nullptr));
    ZEVLogFile file("\\tmp\\!a.log", 60, 5, nullptr);
    EXPECT_STREQ("/tmp/a.log", file.getFileName());
    EXPECT_EQ(1, file.isNamed("/tmp/!a.log"));
    EXPECT_EQ(1, file.isNamed("\\tmp\\a.log"));
    EXPECT_EQ(0, file.isNamed("/TMP/a.log"));
    EXPECT_EQ(0, file.isNamed(nullptr));
    // Before any setTimer, wakeupTime gives 0. After setTimer(0), wakeupTime(10) gives 50, which
    // is the 60 passed to the constructor less the 10 elapsed.
    EXPECT_EQ(60 - 60, file.wakeupTime(0));
    file.setTimer(0);
    EXPECT_EQ(50, file.wakeupTime(10));
}

}  // namespace
