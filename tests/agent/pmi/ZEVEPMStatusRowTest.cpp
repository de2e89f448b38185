// Status rows of discovery, pings and the administrative server, as the Java client writes
// them, into the fields of one server.
#include "agent/pmi/ZEVEPMDataCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The type starts at 0, yet every expected row without a type line gives 1. The parser therefore
// writes the type itself and does not leave this starting value in place.
struct Fields {
    std::string name, stdoutFile, stderrFile, verboseFile, cluster;
    unsigned processId = 0;
    int status = -1;
    long long startTime = -1;
    int type = 0;
};

// The text fields go through RWCString outputs and are copied into std::string afterwards, so that
// EXPECT_EQ can compare them with the const char* expectations. The numeric fields are passed as
// the Fields members directly.
Fields parse(const char* row) {
    RWCString name, stdoutFile, stderrFile, verboseFile, cluster;
    Fields f;
    ZEVEPMDataCollector::parseAppServerSample(row, name, f.processId, f.status, stdoutFile, stderrFile, verboseFile,
                                              f.startTime, f.type, cluster);
    f.name = name.data();
    f.stdoutFile = stdoutFile.data();
    f.stderrFile = stderrFile.data();
    f.verboseFile = verboseFile.data();
    f.cluster = cluster.data();
    return f;
}

// Only these fields are checked for each row. The cluster and stdout file values are covered by
// the separate test below.
struct RowCase {
    const char* name;
    const char* row;
    const char* server;
    unsigned processId;
    int status;
    long long startTime;
    int type;
    const char* verboseFile;
};

TEST(ZEVEPMStatusRowTest, RowsFillTheFieldsTheirKeywordsName) {
    // The fallbacks differ by field. A bad process id gives 0, while a bad status or start time
    // gives -1, so processId=99999999999 yields 0 but currentStatus=99999999999 yields -1. A
    // missing or empty verbose line takes the stderr file name.
    const std::vector<RowCase> cases = {
        {"any order", "processId=12\ncurrentStatus=3\ninstanceName=server1", "server1", 12, 3, -1, 1, ""},
        {"a full row",
         "instanceName=server2\nprocessId=4711\ncurrentStatus=5\nstdoutFileName=/w/o.log\nstderrFileName=/w/e.log\n"
         "verboseGCFileName=/w/gc.log\nclusterName=Shop\nstartTime=1103039000000\ntype=2",
         "server2", 4711, 5, 1103039000000LL, 2, "/w/gc.log"},
        {"keywords are case-sensitive", "InstanceName=x\nprocessId=1", "", 1, -1, -1, 1, ""},
        {"no verbose line takes the error log", "instanceName=s\nstderrFileName=/w/e.log", "s", 0, -1, -1, 1,
         "/w/e.log"},
        {"an empty verbose value takes the error log", "instanceName=s\nstderrFileName=/w/e.log\nverboseGCFileName=",
         "s", 0, -1, -1, 1, "/w/e.log"},
        {"a value ends at the next =", "instanceName=s\ntype=1=2", "s", 0, -1, -1, 1, ""},
        {"a status outside the table is kept", "instanceName=s\ncurrentStatus=9", "s", 0, 9, -1, 1, ""},
        {"empty lines are skipped", "\n\ninstanceName=s\n\n\nprocessId=7\n", "s", 7, -1, -1, 1, ""},
        {"the later line wins", "instanceName=a\ninstanceName=b", "b", 0, -1, -1, 1, ""},
        {"a line without = gives 0", "instanceName=s\nprocessId", "s", 0, -1, -1, 1, ""},
        {"a negative process id gives 0", "instanceName=s\nprocessId=-5", "s", 0, -1, -1, 1, ""},
        {"an oversized process id gives 0", "instanceName=s\nprocessId=99999999999", "s", 0, -1, -1, 1, ""},
        {"an oversized status is not known", "instanceName=s\ncurrentStatus=99999999999", "s", 0, -1, -1, 1, ""},
        {"a start time that is no number is not known", "instanceName=s\nstartTime=soon", "s", 0, -1, -1, 1, ""},
        {"an empty row", "", "", 0, -1, -1, 1, ""},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row goes through a fresh Fields, so no value can carry over from an earlier case.
        Fields f = parse(c.row);
        EXPECT_EQ(c.server, f.name);
        EXPECT_EQ(c.processId, f.processId);
        EXPECT_EQ(c.status, f.status);
        EXPECT_EQ(c.startTime, f.startTime);
        EXPECT_EQ(c.type, f.type);
        EXPECT_EQ(c.verboseFile, f.verboseFile);
    }
}

// An empty value leaves the cluster empty without falling back to another field. A stdout value of
// "uninitialized" is stored as written.
TEST(ZEVEPMStatusRowTest, AnEmptyClusterValueLeavesTheClusterEmpty) {
    Fields f = parse("instanceName=s\nclusterName=\nstdoutFileName=uninitialized");
    EXPECT_EQ("", f.cluster);
    EXPECT_EQ("uninitialized", f.stdoutFile);
}

}  // namespace
