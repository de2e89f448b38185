// Tailing real log files in a temporary folder: what a scan reports after appends,
// truncation, replacement, in-place regrowth, partial and very long lines, missing files;
// and the pending queue and history of a log file.
#include "EventTestSupport.h"

#include "agent/events/ZEVLogFile.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Ids = std::vector<std::string>;

class ZEVLogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Product events, the ZEV0030E failure reports, are kept apart from log events; TearDown
        // unhooks so the environment does not call into a destroyed fixture.
        environment.getProductEventCollector()->setPushHook(&recordProductEvent, this);
        name = folder.path("server1_stdout.log");
    }
    void TearDown() override { environment.getProductEventCollector()->setPushHook(nullptr, nullptr); }

    // The message ids of the log events one scan reports.
    Ids scan(ZEVLogFile& file) {
        // Clearing first makes the result only what this one read pushed.
        recorder.clear();
        file.read();
        return recorder.messageIds();
    }
    std::vector<std::string> productEvents() {
        std::lock_guard<std::mutex> hold(mutex);
        return descriptions;
    }
    // Stored as "id description" so tests can check the start with find() == 0; runs on whatever
    // thread pushes, hence the mutex.
    static ZEVReturnCode recordProductEvent(const ZEVProductEventSample& event, void* user) {
        auto* self = static_cast<ZEVLogFileTest*>(user);
        std::lock_guard<std::mutex> hold(self->mutex);
        self->descriptions.push_back(std::string(event.getMsgId().data()) + " " + event.getMsgDesc().data());
        return ZEVReturnCode();
    }

    ZEVAgentEnvironment environment;
    AgentSettings settings{"6.1.0.0", ""};
    LogEventRecorder recorder;
    TempFolder folder;
    std::string name;
    std::mutex mutex;
    std::vector<std::string> descriptions;
};

TEST_F(ZEVLogFileTest, ExistingContentIsOldNewsAppendsAreReported) {
    writeFile(name, "************ Start Display Current Environment ************\n"
                    "Host Operating System is Linux\n"
                    "************* End Display Current Environment *************\n" +
                        fixedRecord("OLD0001I"));
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    // The first read only measures the file: content already present, OLD0001I included, is never
    // reported.
    EXPECT_EQ(Ids{}, scan(file));
    EXPECT_EQ(1, file.successful());
    appendFile(name, "************ Start Display Current Environment ************\n"
                     "Java version = 17\n"
                     "************* End Display Current Environment *************\n"
                     "a stray line outside any record\n" +
                         fixedRecord("NEW0001I") + "\tcontinued\n" + fixedRecord("NEW0002I"));
    // The banner and the stray line are not records and yield nothing; the tab-indented line joins
    // NEW0001I's message rather than starting a record.
    EXPECT_EQ((Ids{"NEW0001I", "NEW0002I"}), scan(file));
    EXPECT_EQ("message text\n\tcontinued\n", recorder.events().at(0).message);
    // A read with no appends reports nothing, so the offset moved past both records.
    EXPECT_EQ(Ids{}, scan(file));
}

TEST_F(ZEVLogFileTest, EmptyFileThatGrowsIsReported) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    EXPECT_EQ(Ids{}, scan(file));
    // Reading an empty file twice must not move the offset past where the first append will land.
    EXPECT_EQ(Ids{}, scan(file));
    appendFile(name, fixedRecord("GROW001I"));
    EXPECT_EQ(Ids{"GROW001I"}, scan(file));
}

TEST_F(ZEVLogFileTest, RotationTruncationAndRegrowthReportNewRecordsOnce) {
    writeFile(name, fixedRecord("OLD0001I") + fixedRecord("OLD0002I"));
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    scan(file);

    // Truncated below the read offset.
    writeFile(name, fixedRecord("TRN0001I"));
    // The file is now shorter than the offset, so it is read from the start and its one record is
    // reported.
    EXPECT_EQ(Ids{"TRN0001I"}, scan(file));

    // Renamed away and created anew, longer than the old one.
    std::filesystem::rename(name, name + ".1");
    writeFile(name, fixedRecord("ROT0001I") + fixedRecord("ROT0002I") + fixedRecord("ROT0003I"));
    // The replacement is longer than the old offset, yet all three records are expected, not only
    // what lies past that offset.
    EXPECT_EQ((Ids{"ROT0001I", "ROT0002I", "ROT0003I"}), scan(file));

    // Truncated in place and regrown past the offset within one interval.
    std::filesystem::resize_file(name, 0);
    appendFile(name, fixedRecord("REG0001I", "a longer text than before") + fixedRecord("REG0002I") +
                         fixedRecord("REG0003I") + fixedRecord("REG0004I"));
    // The file regrew past the old offset, so size alone does not show the truncation; the longer
    // first text makes it outgrow the three ROT records, and all four are still expected.
    EXPECT_EQ((Ids{"REG0001I", "REG0002I", "REG0003I", "REG0004I"}), scan(file));
    EXPECT_EQ(Ids{}, scan(file));
}

TEST_F(ZEVLogFileTest, PartialLastLineArrivesOnceWhole) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    scan(file);
    // The second record has no line end yet, so it must be held back instead of pushed with half
    // its text.
    appendFile(name, fixedRecord("PRT0001I") + "[9/26/04 14:03:55:123 EDT] 0000000a Comp  A PRT0002I: hal");
    EXPECT_EQ(Ids{"PRT0001I"}, scan(file));
    appendFile(name, "f and whole\n");
    EXPECT_EQ(Ids{"PRT0002I"}, scan(file));
    ASSERT_EQ(1u, recorder.events().size());
    // One message from both appends: "hal" from the first and "f and whole" from the second.
    EXPECT_EQ("half and whole\n", recorder.events()[0].message);
    EXPECT_EQ(Ids{}, scan(file));
}

TEST_F(ZEVLogFileTest, LongLinesAreReadWholeUpToTheCap) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    scan(file);
    std::string longText(100000, 'x');
    appendFile(name, fixedRecord("LNG0001I", longText) + fixedRecord("LNG0002I"));
    EXPECT_EQ((Ids{"LNG0001I", "LNG0002I"}), scan(file));
    // The whole line is consumed so LNG0002I is still found after it, but the stored message keeps
    // only 256 bytes.
    EXPECT_EQ(std::string(256, 'x'), recorder.events()[0].message);

    TAV6_Capture capture;
    // Going 5000 bytes past MaxLineLength makes the scan trace exactly one "bytes skipped" line,
    // and both records are still reported.
    std::string tooLong(ZEVLogFile::MaxLineLength + 5000, 'y');
    appendFile(name, fixedRecord("CAP0001I", tooLong) + fixedRecord("CAP0002I"));
    EXPECT_EQ((Ids{"CAP0001I", "CAP0002I"}), scan(file));
    EXPECT_EQ(1u, capture.count("bytes skipped"));
}

// A record keeps its first MaxRecordLength bytes; the rest is counted and dropped with one
// trace line, and the memory the record took is returned after the scan.
TEST_F(ZEVLogFileTest, EndlessRecordKeepsItsFirstBytesAndGivesItsMemoryBack) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    scan(file);
    const std::string head = fixedRecord("BIG0001I", "the head line");
    const std::string continuation = "\tat com.acme.Shop.checkout(Shop.java:42)\n";
    std::string record = head;
    // With a 76-byte head and 41-byte continuation lines, the loop stops at 4194335 bytes, far
    // beyond MaxRecordLength.
    while (record.size() < 4u * 1024 * 1024)
        record += continuation;
    appendFile(name, record + fixedRecord("AFT0001I"));

    TAV6_Capture capture;
    // Sampled before the scan; afterwards growth must stay under 64 KiB, room for the events but
    // not the 4 MiB record.
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    EXPECT_EQ((Ids{"BIG0001I", "AFT0001I"}), scan(file));
    EXPECT_EQ(("the head line\n" + record.substr(head.size())).substr(0, 256), recorder.events().at(0).message);
    // The dropped count is the full record size minus MaxRecordLength: 4194335 - 65536 gives
    // 4128799.
    const std::string dropped = std::to_string(record.size() - ZEVLogFile::MaxRecordLength);
    EXPECT_EQ(1u, capture.count("Record longer than 65536 bytes: " + dropped + " bytes dropped"));
    EXPECT_EQ(1u, capture.count("bytes dropped"));
    // Only the events, not the record, stay allocated.
    EXPECT_LT(ZEVMemoryManager::currentAllocation(), before + 64 * 1024);
}

// A path that leads to something other than a regular file is refused once per streak,
// without blocking or reading, until a regular file takes its place.
TEST_F(ZEVLogFileTest, OnlyARegularFileIsRead) {
    // Each case puts a node that is not a regular file at the log path; the same ZEVLogFile must
    // refuse it, then read a regular file put in its place.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    };
    const Case cases[] = {
        {"link to /dev/zero", [](const std::string& path) { ASSERT_EQ(0, symlink("/dev/zero", path.c_str())); }},
        {"FIFO without a writer", [](const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0600)); }},
        {"directory", [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case left, whether link, FIFO, directory or file.
        std::filesystem::remove_all(name);
        c.make(name);
        {
            // Earlier cases' reports are dropped so the count below covers this case alone.
            std::lock_guard<std::mutex> hold(mutex);
            descriptions.clear();
        }
        ZEVLogFile file(name.c_str(), 60, 10, nullptr);
        // Every read returns the same failure code, and a FIFO with no writer must not block it;
        // only one report is expected for the three reads.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(42u, static_cast<unsigned>(file.read()));
        EXPECT_EQ(0, file.successful());
        std::vector<std::string> events = productEvents();
        ASSERT_EQ(1u, events.size());
        EXPECT_EQ(0u, events[0].find("ZEV0030E Operation failed: fopen " + name + ": not a regular file"))
            << events[0];

        std::filesystem::remove_all(name);
        // A regular file ends the streak and counts as new, so its first record is reported.
        writeFile(name, fixedRecord("REG0001I"));
        EXPECT_EQ(Ids{"REG0001I"}, scan(file));
    }
}

// A stop request ends a scan between lines; the record being assembled is not lost.
TEST_F(ZEVLogFileTest, StopRequestEndsTheScanAndLosesNothing) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 2000, nullptr);
    scan(file);
    std::string records;
    for (int i = 0; i < 1000; ++i)
        records += fixedRecord("R" + std::to_string(1000 + i)) + "\tcontinued\n";
    appendFile(name, records);

    // The push hook raises the stop flag that read() polls, so a scan can be cut short at a chosen
    // push.
    struct Stopper {
        std::atomic<int> stop{0};
        bool stopAtFirst = true;
        Ids ids;
        static ZEVReturnCode push(const ZEVLogEventSample& event, const ZEVApplicationServer*, void* user) {
            auto* self = static_cast<Stopper*>(user);
            self->ids.push_back(event.getMsgId().data());
            if (self->stopAtFirst)
                self->stop = 1;
            return ZEVReturnCode();
        }
    } stopper;
    ZEVLogFileAgentLink::setPushHook(&Stopper::push, &stopper);
    file.read(&stopper.stop);
    // Only R1000 goes out: the stop raised during its push ends the scan before the next record.
    EXPECT_EQ(Ids{"R1000"}, stopper.ids);

    stopper.stop = 0;
    stopper.stopAtFirst = false;
    stopper.ids.clear();
    file.read(&stopper.stop);
    // The second read resumes where the first stopped and delivers R1001 through R1999, so the
    // record being assembled at the stop was kept.
    ASSERT_EQ(999u, stopper.ids.size());
    EXPECT_EQ("R1001", stopper.ids.front());
    EXPECT_EQ("R1999", stopper.ids.back());
    ZEVLogFileAgentLink::setPushHook(nullptr, nullptr);
}

TEST_F(ZEVLogFileTest, HostileBytesRunClean) {
    writeFile(name, "");
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    scan(file);
    std::string withNul = fixedRecord("NUL0001I");
    withNul[40] = '\0';
    appendFile(name, withNul + std::string("\0\0\0\n", 4) + "]]]][[[[\n" + std::string(5000, '[') + "\n" +
                         fixedRecord("AFT0001I"));
    Ids ids = scan(file);
    // Only the last id is checked: what the damaged lines yield is left open, but the scan must
    // still reach the closing record.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ("AFT0001I", ids.back());
}

TEST_F(ZEVLogFileTest, MissingFileIsReportedOncePerFailureStreak) {
    ZEVLogFile file(name.c_str(), 60, 10, nullptr);
    const std::string expected = "ZEV0030E Operation failed: fopen " + name;
    // The single expected product event shows that only the first failure of the streak is
    // reported.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(42u, static_cast<unsigned>(file.read()));
    EXPECT_EQ(0, file.successful());
    std::vector<std::string> events = productEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(0u, events[0].find(expected)) << events[0];

    // A file that appears only after monitoring began is new from its first record.
    writeFile(name, fixedRecord("APP0001I"));
    // Unlike a file present at the start, one that appears after a failed open is read from its
    // first byte.
    EXPECT_EQ(Ids{"APP0001I"}, scan(file));
    EXPECT_EQ(1, file.successful());

    // Deleting the file starts a new streak, which adds one report for the two reads, making two
    // in all.
    std::remove(name.c_str());
    file.read();
    file.read();
    EXPECT_EQ(2u, productEvents().size());
}

TEST_F(ZEVLogFileTest, FailedPushesWaitAndGoOutFirstInOrder) {
    ZEVLogFile file(name.c_str(), 60, 200, nullptr);
    recorder.setFailing(true);
    // Of 101 failed pushes only 100 stay pending; the front id below is W1001, so W1000 is the one
    // let go.
    for (int i = 0; i < 101; ++i)
        file.processLine(fixedRecord("W" + std::to_string(1000 + i)).c_str());
    EXPECT_EQ(100, file.pendingEntries());
    recorder.setFailing(false);
    // Once pushes succeed, one processLine drains the queue in arrival order before its own record
    // goes out.
    file.processLine(fixedRecord("NEW0001I").c_str());
    Ids ids = recorder.messageIds();
    ASSERT_EQ(101u, ids.size());
    EXPECT_EQ("W1001", ids.front());
    EXPECT_EQ("W1100", ids[99]);
    EXPECT_EQ("NEW0001I", ids.back());
    EXPECT_EQ(0, file.pendingEntries());
    // History holds all 101 W records, W1000 included even though it left the queue, plus
    // NEW0001I: 102, below the bound of 200.
    EXPECT_EQ(102, file.historyEntries());

    // A scan first pushes what still waits.
    recorder.setFailing(true);
    // LATE001I fails and waits; the next read pushes it even though nothing was written to the log
    // file.
    file.processLine(fixedRecord("LATE001I").c_str());
    recorder.setFailing(false);
    recorder.clear();
    file.read();
    EXPECT_EQ(Ids{"LATE001I"}, recorder.messageIds());
}

TEST_F(ZEVLogFileTest, HistoryKeepsTheLastEventsInOrder) {
    // With a bound of 5, seven records leave only the newest five, H3 to H7, oldest first.
    ZEVLogFile file(name.c_str(), 60, 5, nullptr);
    for (int i = 1; i <= 7; ++i)
        file.processLine(fixedRecord("H" + std::to_string(i)).c_str());
    // The history is iterated under its lock, with 0 meaning it was taken, and the iterator is
    // deleted before the lock is released.
    ASSERT_EQ(0, file.getSamplesLock());
    RWSlistCollectablesIterator* it = file.getSampleIterator();
    Ids kept;
    while (RWCollectable* c = (*it)())
        kept.push_back(static_cast<ZEVLogEventSample*>(c)->getMsgId().data());
    delete it;
    file.releaseSamplesLock();
    EXPECT_EQ((Ids{"H3", "H4", "H5", "H6", "H7"}), kept);
}

TEST_F(ZEVLogFileTest, PushesCarryTheOpaqueServer) {
    int server = 0;
    // The pointer is never dereferenced here; the test only checks that it reaches the push hook
    // unchanged.
    const ZEVApplicationServer* owner = reinterpret_cast<const ZEVApplicationServer*>(&server);
    ZEVLogFile file(name.c_str(), 60, 5, owner);
    file.processLine(fixedRecord("SRV0001I").c_str());
    ASSERT_EQ(1u, recorder.events().size());
    EXPECT_EQ(static_cast<const void*>(owner), recorder.events()[0].server);
}

}  // namespace
