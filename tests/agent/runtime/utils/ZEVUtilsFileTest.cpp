// Files, properties files and property sets, on real files in a private temporary folder.
#include "agent/runtime/ZEVFile.h"
#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVJavaPropertySet.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "platform/rw/RWIterator.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary);
    out << data;
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Each test gets its own fresh directory from mkdtemp, and TearDown removes it. Paths built with
// path() therefore can't collide with other tests or with leftovers from earlier runs.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable char array
        // rather than a string literal. The directory it creates is readable only by its owner.
        char pattern[] = "/tmp/zevutilsXXXXXX";
        // An ASSERT in SetUp stops the test before any case runs against an empty dir.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // Puts the ZEVCPRFI flags back to 0x80 after every test. Tests that switch to 0x81 or 0x91
        // would otherwise carry detail tracing, and its keep-the-file behaviour, into the next
        // test.
        TAV6_SetFlags("ZEVCPRFI", 0x80);
        // The name is single-quoted for the shell. mkdtemp fills the X's with letters and digits
        // only, so no quote can appear in it.
        std::string command = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // Joins the test directory and a bare file name with one slash.
    std::string path(const std::string& name) const { return dir + "/" + name; }
    std::string dir;
};

// A null or empty directory falls back to /tmp/, and a directory that already ends in a slash does
// not get a second one.
TEST_F(FileTest, NamesAreBuiltFromDirectoryAndName) {
    const struct {
        const char* directory;
        const char* expectedPrefix;
    } cases[] = {{nullptr, "/tmp/"}, {"", "/tmp/"}, {"/var/tmp", "/var/tmp/"}, {"/var/tmp/", "/var/tmp/"}};
    for (const auto& c : cases) {
        ZEVFile file;
        file.createFileName(c.directory, "x.trc");
        EXPECT_EQ(std::string(file.getFileName()), std::string(c.expectedPrefix) + "x.trc");
    }
    // With no name at all, a name is generated in /tmp from the process id and three numeric
    // fields, the first limited to 0 through 23, with a .TMP suffix.
    ZEVFile generated;
    generated.createFileName(nullptr, nullptr);
    std::regex tmpName("/tmp/ZEV_" + std::to_string(getpid()) + "_([0-9]|1[0-9]|2[0-3])_[0-9]{1,2}_[0-9]{1,2}\\.TMP");
    EXPECT_TRUE(std::regex_match(generated.getFileName(), tmpName)) << generated.getFileName();
}

// Two properties files made back to back with no name must get different generated names. Each
// file holds only its own record, and the files are created with mode 0600.
TEST_F(FileTest, GeneratedFilesAreUniqueExclusiveAndPrivate) {
    ZEVReturnCode rc1, rc2;
    ZEVPropertiesFile first(dir.c_str(), nullptr, rc1, ZEVFile::OpenOutput);
    ZEVPropertiesFile second(dir.c_str(), nullptr, rc2, ZEVFile::OpenOutput);
    ASSERT_TRUE(rc1.OK());
    ASSERT_TRUE(rc2.OK());
    // The optional fourth numeric field lets two names made within the same moment still differ.
    std::regex propsName(dir + "/ZEV_" + std::to_string(getpid()) + "_[0-9]+_[0-9]+_[0-9]+(_[0-9]+)?\\.PROPS");
    EXPECT_TRUE(std::regex_match(first.getFileName(), propsName)) << first.getFileName();
    EXPECT_TRUE(std::regex_match(second.getFileName(), propsName)) << second.getFileName();
    EXPECT_STRNE(first.getFileName(), second.getFileName());
    // putNextRecord returns 0 on success and adds the newline itself, so "first=1" is stored as
    // "first=1\n".
    EXPECT_EQ(first.putNextRecord("first=1"), 0u);
    EXPECT_EQ(second.putNextRecord("second=2"), 0u);
    EXPECT_EQ(first.CloseFile(), 0u);
    EXPECT_EQ(second.CloseFile(), 0u);
    EXPECT_EQ(readAll(first.getFileName()), "first=1\n");
    EXPECT_EQ(readAll(second.getFileName()), "second=2\n");
    struct stat st;
    ASSERT_EQ(stat(first.getFileName(), &st), 0);
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Reopening a closed generated file writes the same file again.
    std::string firstName = first.getFileName();
    // The reopen truncates the file: only "again=1\n" remains, and the earlier "first=1" is gone.
    EXPECT_EQ(first.putNextRecord("again=1"), 0u);
    EXPECT_EQ(std::string(first.getFileName()), firstName);
    first.CloseFile();
    EXPECT_EQ(readAll(firstName), "again=1\n");
}

// A symlink is placed at exactly the name the next generated file would take. Each of five rounds
// then checks that the new file is written elsewhere and that the link's target keeps its
// contents.
TEST_F(FileTest, PlantedLinkAtTheGeneratedNameIsNeverFollowed) {
    std::string target = path("victim");
    writeAll(target, "precious\n");
    for (int attempt = 0; attempt < 5; ++attempt) {
        ZEVFile probe;
        probe.createFileName(dir.c_str(), nullptr);
        std::string planted = probe.getFileName();
        // The probe only computes a name and creates nothing, so the link can occupy that name
        // before the real object is built.
        ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
        ZEVReturnCode rc;
        {
            ZEVFile file(dir.c_str(), nullptr, rc, ZEVFile::OpenOutput);
            ASSERT_TRUE(rc.OK());
            EXPECT_EQ(file.putNextRecord("data"), 0u);
            file.CloseFile();
            // Since the planted name is taken, the object must end up with a different generated
            // name.
            EXPECT_NE(std::string(file.getFileName()), planted);
            EXPECT_EQ(readAll(file.getFileName()), "data\n");
        }
        EXPECT_EQ(readAll(target), "precious\n");
        struct stat st;
        // lstat, not stat, so the check is on the link itself; it must still be a link after the
        // write.
        EXPECT_EQ(lstat(planted.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        // Removing the link leaves each round to start with only the target file in the directory.
        unlink(planted.c_str());
    }
}

// A missing input file reports 78, stays Closed and keeps KeepFile, and later reads repeat 78. An
// output file whose directory doesn't exist reports 79 and becomes Gone. After that, writes report
// 79 and reads report 81.
TEST_F(FileTest, MissingInputAndUncreatableOutput) {
    ZEVReturnCode rc;
    {
        ZEVFile input(dir.c_str(), "missing.trc", rc, ZEVFile::OpenInput);
        EXPECT_EQ(static_cast<unsigned>(rc), 78u);
        EXPECT_EQ(input.getState(), ZEVFile::Closed);
        EXPECT_EQ(input.getDisposition(), ZEVFile::KeepFile);
        ZEVReturnCode again;
        EXPECT_TRUE(input.getNextRecord(again).isNull());
        EXPECT_EQ(static_cast<unsigned>(again), 78u);
    }
    // The parent directories of this path don't exist, so the output open has to fail.
    std::string nowhere = path("no/such/dir");
    {
        ZEVFile output(nowhere.c_str(), "out.tmp", rc, ZEVFile::OpenOutput);
        EXPECT_EQ(static_cast<unsigned>(rc), 79u);
        EXPECT_EQ(output.getState(), ZEVFile::Gone);
        // 79 rather than 0 is what shows the record was not written.
        EXPECT_EQ(output.putNextRecord("lost"), 79u);  // never reported as written
        ZEVReturnCode readRc;
        EXPECT_TRUE(output.getNextRecord(readRc).isNull());
        EXPECT_EQ(static_cast<unsigned>(readRc), 81u);
    }
    ZEVReturnCode propsRc;
    // A properties file in the same failed state passes 79 on through putProp's return code.
    ZEVPropertiesFile props(nowhere.c_str(), "x.props", propsRc, ZEVFile::OpenOutput);
    EXPECT_EQ(static_cast<unsigned>(propsRc), 79u);
    ZEVReturnCode putRc;
    props.putProp(ZEVJavaProperty("a", "b"), putRc);
    EXPECT_EQ(static_cast<unsigned>(putRc), 79u);
}

// A 1500-character line comes back whole, and an empty line comes back as "\n". A last line with
// no newline ("tail") gets one added.
TEST_F(FileTest, RecordsAreWholeLinesWithTheirNewline) {
    std::string longLine(1500, 'x');
    writeAll(path("records"), "one\n" + longLine + "\n\ntail");
    ZEVReturnCode rc;
    ZEVFile file(path("records").c_str(), rc, ZEVFile::OpenInput);
    ASSERT_TRUE(rc.OK());
    std::vector<std::string> records;
    for (;;) {
        RWCString record = file.getNextRecord(rc);
        // The loop ends on the first bad code; at end of file that code is 81.
        if (rc.bad())
            break;
        records.push_back(record.data());
    }
    EXPECT_EQ(static_cast<unsigned>(rc), 81u);
    EXPECT_EQ(records, (std::vector<std::string>{"one\n", longLine + "\n", "\n", "tail\n"}));
    // Once end of file is reached it stays reached: each further read returns null and 81 again.
    for (int i = 0; i < 3; ++i) {
        ZEVReturnCode after;
        EXPECT_TRUE(file.getNextRecord(after).isNull());
        EXPECT_EQ(static_cast<unsigned>(after), 81u);
    }
}

TEST_F(FileTest, TraceFileEndingIsSeen) {
    // A deletable application trace file ends with the record "##\n"; a last line without
    // its newline is read with one, as every last line is.
    const std::pair<std::string, bool> cases[] = {{"record 1\nrecord 2\n##\n", true},
                                                  {"record 1\n", false},
                                                  {"record 1\n##", true},
                                                  {"##x\n", false},
                                                  {"", false}};
    for (const auto& c : cases) {
        writeAll(path("zev1.trc"), c.first);
        ZEVReturnCode rc;
        ZEVFile file(dir.c_str(), "zev1.trc", rc, ZEVFile::OpenInput);
        ASSERT_TRUE(rc.OK());
        RWCString last;
        for (;;) {
            RWCString record = file.getNextRecord(rc);
            if (rc.bad())
                break;
            last = record;
        }
        // Complete only when reading stopped at end of file and the last record is exactly "##\n".
        // For example, "record 1\n##" reads its last line as "##\n", so it counts as complete. An
        // empty file yields no record, last stays empty, and the result is false.
        bool complete = rc == ZEVReturnCode::EndFileEncountered && last == "##\n";
        EXPECT_EQ(complete, c.second) << c.first;
    }
}

// An output file can't be read (null, 81), and by default it is deleted when its object is
// destroyed. Under the 0x81 flags, deleteFile still reports success and Gone, but the file stays
// on disk.
TEST_F(FileTest, WritingReadingAndDeleting) {
    ZEVReturnCode rc;
    std::string name;
    {
        ZEVFile out(dir.c_str(), "plain.txt", rc, ZEVFile::OpenOutput);
        ASSERT_TRUE(rc.OK());
        name = out.getFileName();
        EXPECT_EQ(out.putNextRecord("line"), 0u);
        ZEVReturnCode readRc;
        EXPECT_TRUE(out.getNextRecord(readRc).isNull());  // open for output: nothing to read
        EXPECT_EQ(static_cast<unsigned>(readRc), 81u);
        EXPECT_EQ(out.CloseFile(), 0u);
        EXPECT_EQ(readAll(name), "line\n");
    }
    // exists uses lstat, so even a dangling link would count as still present.
    EXPECT_FALSE(exists(name));  // output files go with their object by default

    // Under detail tracing an ordinary file is kept, though the object counts it gone.
    TAV6_SetFlags("ZEVCPRFI", 0x81);
    {
        ZEVFile out(dir.c_str(), "kept.txt", rc, ZEVFile::OpenOutput);
        out.putNextRecord("x");
        EXPECT_EQ(out.deleteFile(), 0u);
        EXPECT_EQ(out.getState(), ZEVFile::Gone);
        // Once the object is Gone it refuses further records with 79, even though the file is
        // still there.
        EXPECT_EQ(out.putNextRecord("y"), 79u);
    }
    EXPECT_TRUE(exists(path("kept.txt")));
}

// Counts entries in /proc/self/fd. The count includes ".", "..", and the descriptor of the
// directory stream itself. Only differences between two calls are used, so that constant offset
// cancels out. Without /proc both calls return 0 and compare equal.
int openDescriptors() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds)) ++count;
        closedir(fds);
    }
    return count;
}

// Opening an open file again closes the first stream; a file open for reading takes no
// records.
TEST_F(FileTest, ReopeningClosesTheFirstStreamAndAnInputFileTakesNoRecords) {
    writeAll(path("in.txt"), "first\n");
    ZEVReturnCode rc;
    ZEVFile file(path("in.txt").c_str(), rc, ZEVFile::OpenInput);
    ASSERT_TRUE(rc.OK());
    // Taken after the constructor has opened the file, so the baseline already includes one
    // stream.
    const int before = openDescriptors();
    // Alternating input and output opens three times must not grow the descriptor count. Each open
    // has to close the stream it replaces.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file.OpenForInput(), 0u);
        EXPECT_EQ(file.OpenForOutput(), 0u);
    }
    EXPECT_EQ(file.OpenForInput(), 0u);
    EXPECT_EQ(openDescriptors(), before);

    // A file open for input refuses records with 79 and remains in the input-open state.
    EXPECT_EQ(file.putNextRecord("lost"), 79u);
    EXPECT_EQ(file.getState(), ZEVFile::OpenForInputState);
    file.CloseFile();
    EXPECT_EQ(readAll(path("in.txt")), "");  // emptied by the output open above, nothing added
}

// /dev/full accepts buffered writes but fails when they are flushed. The record is accepted with
// 0, and the error only appears on close as 77, after which the state is Closed anyway.
TEST_F(FileTest, FailedCloseOfOutputReports77) {
    std::string full = path("full");
    // The link gives the file a path inside the test directory. Opening a named path follows it
    // through to the device.
    ASSERT_EQ(symlink("/dev/full", full.c_str()), 0);
    ZEVReturnCode rc;
    ZEVFile out(full.c_str(), rc, ZEVFile::OpenOutput);
    ASSERT_TRUE(rc.OK());
    EXPECT_EQ(out.putNextRecord("buffered"), 0u);
    EXPECT_EQ(out.CloseFile(), 77u);
    EXPECT_EQ(out.getState(), ZEVFile::Closed);
}

// ---- Properties ----------------------------------------------------------------------------

std::string fixture(const char* name) {
    // Joins the fixture folder named by ZEV_UTILS_FIXTURES with a file name.
    return std::string(ZEV_UTILS_FIXTURES) + "/" + name;
}

// Walks the set in iteration order and copies each key and value into std::string, so duplicate
// keys appear as often as they are stored. The caller owns the iterator, hence the delete. The
// iterator's call operator returns null after the last item.
std::vector<std::pair<std::string, std::string>> propertiesOf(ZEVJavaPropertySet& set) {
    std::vector<std::pair<std::string, std::string>> out;
    RWIterator* next = set.getIterator();
    while (RWCollectable* item = (*next)()) {
        // The static_cast relies on every item in the set being a ZEVJavaProperty.
        ZEVJavaProperty* p = static_cast<ZEVJavaProperty*>(item);
        out.emplace_back(p->getKey(), p->getValue());
    }
    delete next;
    return out;
}

// Builds 40 jar paths of 42 characters each, joined by colons, for 1719 characters in all. That is
// longer than the 1500-character line used in the records test. Each entry plus its colon fits in
// the 64-byte buffer.
std::string classPath() {
    std::string cp;
    for (int i = 0; i < 40; ++i) {
        char part[64];
        std::snprintf(part, sizeof part, "%s/opt/WebSphere/AppServer/lib/module%03d.jar", i ? ":" : "", i);
        cp += part;
    }
    return cp;
}

// Built once on first use. Each expected pair keeps spaces on either side of '=', keeps every '='
// after the first in the value, and keeps a trailing "\r". Missing values are kept as "", and both
// bootstrapPort entries appear in file order.
const std::vector<std::pair<std::string, std::string>>& expectedAdminConfig() {
    static const std::vector<std::pair<std::string, std::string>> expected = {
        {"com.ibm.ejs.sm.adminServer.bootstrapPort", "900"},
        {"com.ibm.ejs.sm.adminServer.lsdPort", "9000"},
        {"com.ibm.ejs.sm.adminServer.dbUser ", " db2admin"},
        {"com.ibm.ejs.sm.adminServer.qualifyHomeName", "a=b=c"},
        {"com.ibm.ejs.sm.adminServer.initializer", ""},
        {"install.initial.config", ""},
        {"orphan", ""},
        {"com.ibm.ejs.sm.adminServer.logFileName", "/opt/WebSphere/AppServer/logs/tracefile\r"},
        {"com.ibm.ejs.sm.adminServer.classpath", classPath()},
        {"com.ibm.ejs.sm.adminServer.bootstrapPort", "901"},
        {"com.ibm.ejs.sm.adminServer.nodeName", "node1"},
    };
    return expected;
}

TEST_F(FileTest, AdministrativeConfigurationParses) {
    ZEVReturnCode rc;
    ZEVPropertiesFile file(fixture("admin.config").c_str(), rc, ZEVFile::OpenInput);
    ASSERT_TRUE(rc.OK());
    ZEVJavaPropertySet set;
    EXPECT_EQ(set.createFrom(file), 0u);
    EXPECT_EQ(propertiesOf(set), expectedAdminConfig());
    // findProp returns the first entry with that key, 900 rather than 901. The lookup is
    // case-sensitive, so "BootstrapPort" finds nothing.
    ZEVJavaProperty* port = set.findProp("com.ibm.ejs.sm.adminServer.bootstrapPort");
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->getValue(), "900");
    EXPECT_EQ(set.findProp("com.ibm.ejs.sm.adminServer.BootstrapPort"), nullptr);
    EXPECT_EQ(set.findProp("nothing"), nullptr);
}

// Re-serialises each expected pair as key=value plus newline, in set order. Comparing against it
// checks that a round trip preserves spacing, duplicates and the "\r".
std::string expectedWrittenBack() {
    std::string text;
    for (const auto& p : expectedAdminConfig())
        text += p.first + "=" + p.second + "\n";
    return text;
}

TEST_F(FileTest, WrittenBackFromSetAndFromFile) {
    ZEVReturnCode rc;
    ZEVPropertiesFile source(fixture("admin.config").c_str(), rc, ZEVFile::OpenInput);
    ZEVJavaPropertySet set;
    ASSERT_EQ(set.createFrom(source), 0u);

    // CloseWhenWritten closes the file once the set is written, so the whole text can be read back
    // straight away.
    ZEVPropertiesFile fromSet(set, rc, dir.c_str(), "fromset.props", ZEVFile::CloseWhenWritten);
    ASSERT_TRUE(rc.OK());
    EXPECT_EQ(readAll(fromSet.getFileName()), expectedWrittenBack());

    ZEVPropertiesFile again(fixture("admin.config").c_str(), rc, ZEVFile::OpenInput);
    // Copies one properties file into another. The null name makes the copy generate a name, which
    // must carry the .PROPS suffix.
    ZEVPropertiesFile copy(again, rc, dir.c_str(), nullptr, ZEVFile::CloseWhenWritten);
    ASSERT_TRUE(rc.OK());
    EXPECT_EQ(readAll(copy.getFileName()), expectedWrittenBack());
    std::string copyName = copy.getFileName();
    EXPECT_NE(copyName.find(".PROPS"), std::string::npos);

    // Left open, the file takes further properties.
    ZEVJavaPropertySet small;
    small.append(new ZEVJavaProperty("a", "b"));
    // LeaveOpen keeps the stream open after the set is written, so putProp can append "c=d" after
    // "a=b".
    ZEVPropertiesFile open(small, rc, dir.c_str(), "open.props", ZEVFile::LeaveOpen);
    open.putProp(ZEVJavaProperty("c", "d"), rc);
    EXPECT_TRUE(rc.OK());
    open.CloseFile();
    EXPECT_EQ(readAll(open.getFileName()), "a=b\nc=d\n");
}

// Each record is split at its first '='. A record without '=' has an empty value, and trailing
// spaces are trimmed from the value, but "\r" is kept. createPropertyRecord adds no newline, and
// isEqual compares keys only, case-sensitively.
TEST_F(FileTest, RecordParsingTable) {
    const struct {
        const char* record;
        const char* key;
        const char* value;
    } cases[] = {
        {"key=value", "key", "value"}, {"key = value", "key ", " value"}, {"a=b=c", "a", "b=c"},
        {"key=", "key", ""},          {"key", "key", ""},               {"=x", "x", ""},
        {"", "", ""},                  {"=", "", ""},                    {"k=v  ", "k", "v"},
        {"k=v\r", "k", "v\r"},
    };
    for (const auto& c : cases) {
        ZEVJavaProperty p(c.record);
        EXPECT_STREQ(p.getKey(), c.key) << c.record;
        EXPECT_STREQ(p.getValue(), c.value) << c.record;
    }
    EXPECT_EQ(std::string(ZEVJavaProperty("a", "b").createPropertyRecord().data()), "a=b");
    ZEVJavaProperty one("k", "1"), two("k", "2"), other("K", "1");
    EXPECT_TRUE(one.isEqual(&two));
    EXPECT_FALSE(one.isEqual(&other));
}

// A file holding only a comment and a blank line gives an empty set and 0. Reading from a file
// that failed to open returns the open's 78 and leaves the set empty.
TEST_F(FileTest, EmptyAndMissingSources) {
    writeAll(path("empty.props"), "# only a comment\n\n");
    ZEVReturnCode rc;
    ZEVPropertiesFile empty(path("empty.props").c_str(), rc, ZEVFile::OpenInput);
    ZEVJavaPropertySet set;
    EXPECT_EQ(set.createFrom(empty), 0u);
    EXPECT_TRUE(set.isEmpty());
    ZEVPropertiesFile missing(path("missing.props").c_str(), rc, ZEVFile::OpenInput);
    EXPECT_EQ(static_cast<unsigned>(rc), 78u);
    EXPECT_EQ(set.createFrom(missing), 78u);
    EXPECT_TRUE(set.isEmpty());
}

// Under the 0x91 flags, records read and properties written are traced. The trace must still show
// masked values only, and neither secret string may appear in it. The credential file is written
// with mode 0600 and removed when its object goes, even with KeepFile set.
TEST_F(FileTest, CredentialsStayOutOfTracesAndOffDisk) {
    ZEVReturnCode rc;
    ZEVPropertiesFile security(fixture("sas.server.props").c_str(), rc, ZEVFile::OpenInput);
    ZEVJavaPropertySet set;
    ASSERT_EQ(set.createFrom(security), 0u);
    ASSERT_NE(set.findProp("com.ibm.CORBA.loginPassword"), nullptr);

    // Detail tracing on: every record and every written property is traced, and files
    // would normally be kept on disk.
    TAV6_SetFlags("ZEVCPRFI", 0x91);
    // Collects the trace lines produced from here on, so they can be searched after the inner
    // block ends.
    TAV6_Capture capture;
    std::string written;
    {
        ZEVPropertiesFile login(set, rc, dir.c_str(), "login.props", ZEVFile::LeaveOpen);
        ASSERT_TRUE(rc.OK());
        written = login.getFileName();
        struct stat st;
        ASSERT_EQ(stat(written.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        login.setDisposition(ZEVFile::KeepFile);  // a credential file goes all the same
        ZEVPropertiesFile reread(fixture("sas.server.props").c_str(), rc, ZEVFile::OpenInput);
        ZEVJavaPropertySet again;
        again.createFrom(reread);
    }
    EXPECT_FALSE(exists(written));
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    bool sawWrite = false, sawRead = false;
    for (const TAV6_CapturedLine& line : lines) {
        EXPECT_EQ(line.text.find("S3cr3t-Pw"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("LDo8LTor"), std::string::npos) << line.text;
        // Both flags must end up true. That shows tracing was active, so the absence of secrets is
        // not just the absence of any trace.
        sawWrite |= line.text.find("loginUserid=wasadmin") != std::string::npos;
        sawRead |= line.text.find("Record read= com.ibm.CORBA.loginPassword=********") != std::string::npos;
    }
    EXPECT_TRUE(sawWrite);
    EXPECT_TRUE(sawRead);
}

// Returns 0 when stat fails. That can't match 0600, so a missing file fails the mode checks
// instead of passing them.
mode_t modeOf(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Every way of writing a properties file makes it private from its first byte; a password
// that arrives through putProp makes it a credential file, removed with its object even
// under detail tracing and with the disposition set to keep it.
TEST_F(FileTest, PropertiesFilesArePrivateFromTheStartAndAPasswordMakesThemCredentialFiles) {
    writeAll(path("existing.props"), "old=1\n");
    chmod(path("existing.props").c_str(), 0644);
    writeAll(path("source.props"), "a=b\n");
    ZEVJavaPropertySet set;
    set.append(new ZEVJavaProperty("a", "b"));

    using Make = std::function<ZEVPropertiesFile*(ZEVReturnCode&)>;
    // The lambdas capture by reference, and d is a local copy of dir they can all share.
    const std::string d = dir;
    const std::vector<std::pair<const char*, Make>> ways = {
        {"named in a directory",
         [&](ZEVReturnCode& rc) {
             return new ZEVPropertiesFile(d.c_str(), "named.props", rc, ZEVFile::OpenOutput);
         }},
        {"generated name",
         [&](ZEVReturnCode& rc) {
             return new ZEVPropertiesFile(d.c_str(), nullptr, rc, ZEVFile::OpenOutput);
         }},
        {"an existing file of mode 0644, by path",
         [&](ZEVReturnCode& rc) {
             return new ZEVPropertiesFile((d + "/existing.props").c_str(), rc, ZEVFile::OpenOutput);
         }},
        {"from a set without credentials",
         [&](ZEVReturnCode& rc) {
             return new ZEVPropertiesFile(set, rc, d.c_str(), "fromset.props", ZEVFile::LeaveOpen);
         }},
        {"copied from a file without credentials",
         [&](ZEVReturnCode& rc) {
             // The source file is local to the lambda and closes when it returns; the copy has
             // already been written by then.
             ZEVReturnCode sourceRc;
             ZEVPropertiesFile source((d + "/source.props").c_str(), sourceRc, ZEVFile::OpenInput);
             return new ZEVPropertiesFile(source, rc, d.c_str(), "copy.props", ZEVFile::LeaveOpen);
         }},
    };
    TAV6_SetFlags("ZEVCPRFI", 0x91);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.first);
        ZEVReturnCode rc;
        ZEVPropertiesFile* file = way.second(rc);
        ASSERT_TRUE(rc.OK());
        const std::string name = file->getFileName();
        EXPECT_EQ(modeOf(name), 0600u);
        // A file starts without a credential and gains one only when a password key arrives
        // through putProp. Its mode must still be 0600 afterwards.
        EXPECT_EQ(file->holdsCredential(), 0);
        file->putProp(ZEVJavaProperty("com.ibm.CORBA.loginPassword", "S3cr3t-Pw"), rc);
        EXPECT_TRUE(rc.OK());
        EXPECT_EQ(file->holdsCredential(), 1);
        EXPECT_EQ(modeOf(name), 0600u);
        // Keeping is asked for and the 0x91 flags are on, yet deleting the object must still
        // remove a credential file.
        file->setDisposition(ZEVFile::KeepFile);
        delete file;
        EXPECT_FALSE(exists(name));
    }
}

// A key counts as a credential when it contains "password" in any letter case; "passwor" does not.
// traceableRecord masks the value with eight asterisks and keeps the newline. It leaves comment
// records starting with '#' as they are.
TEST(ZEVJavaPropertyRedaction, CredentialKeys) {
    EXPECT_EQ(ZEVJavaProperty::isCredentialKey("com.ibm.CORBA.loginPassword"), 1);
    EXPECT_EQ(ZEVJavaProperty::isCredentialKey("PASSWORD"), 1);
    EXPECT_EQ(ZEVJavaProperty::isCredentialKey("passwor"), 0);
    EXPECT_EQ(ZEVJavaProperty::isCredentialKey("userid"), 0);
    EXPECT_EQ(std::string(ZEVJavaProperty::traceableRecord("==myPassword=x\n").data()),
              "==myPassword=********\n");
    EXPECT_EQ(std::string(ZEVJavaProperty::traceableRecord("user=x\n").data()), "user=x\n");
    EXPECT_EQ(std::string(ZEVJavaProperty::traceableRecord("# password\n").data()), "# password\n");
}

// Command lines, argument lists and tool output as the trace shows them.
TEST(ZEVJavaPropertyRedaction, PasswordValuesInFreeText) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"-Dcom.acme.db.password=s3cret -Xmx256m", "-Dcom.acme.db.password=******** -Xmx256m"},
        {"{AdditionalCommandLineArgs {-DloginPassword=a -Dx=1}}", "{AdditionalCommandLineArgs {-DloginPassword=******** -Dx=1}}"},
        {"-Dpassword=\"two words\" -Xms1m", "-Dpassword=******** -Xms1m"},
        {"{com.ibm.CORBA.loginPassword {my secret}} {x y}", "{com.ibm.CORBA.loginPassword ********} {x y}"},
        {"Password: hunter2\nnext line", "Password: ********\nnext line"},
        {"PASSWORD=a PASSWORD=b", "PASSWORD=******** PASSWORD=********"},
        {"-Dpassword= -Xmx1m", "-Dpassword= -Xmx1m"},
        {"no secrets here, passwor=d", "no secrets here, passwor=d"},
        {"ends with password", "ends with password"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ZEVJavaProperty::traceableText(c.text).data()), c.shown) << c.text;
    EXPECT_EQ(std::string(ZEVJavaProperty::traceableText(nullptr).data()), "");
}

}  // namespace
