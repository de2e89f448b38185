// A test's copy of a simulated installation tree is the tree as the build laid it out: what a
// run on the build's own cell (the demo, a person's agent) left there is not in it.
#include "tests/support/SimulatedTree.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own below the temporary folder, removed with what it holds.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/zev-simtree-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

TEST(SimulatedTree, ACopyHoldsTheLaidTreeAndNothingARunLeftInTheBuildsCell) {
    const fs::path instance = fs::path("profiles") / "AppSrv01";
    const fs::path cell = fs::path(ZEV_SIM_DIR) / "was" / "was61" / instance;
    // As a run leaves them: a state file, a data collector's options naming the run's parameter
    // file, a line in a server's log. Under names of this process's own, so that what a real
    // run left is left alone.
    const std::string mark = "zevtest-" + std::to_string(getpid());
    const std::vector<fs::path> left = {cell / "logs" / (mark + ".state"),
                                        cell / "config" / "zevsim" / (mark + ".options"),
                                        cell / "logs" / "server1" / (mark + ".log")};
    for (const fs::path& file : left) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "-Dcom.telvor.zev.instrument.agent_parms=/elsewhere/zev.xml\n";
    }
    TempFolder folder;
    zevtest::copySimulatedTree(ZEV_SIM_DIR, "was61", folder.path / "was61");
    for (const fs::path& file : left) fs::remove(file);

    const fs::path copy = folder.path / "was61" / instance;
    for (const fs::path& file : left) EXPECT_FALSE(fs::exists(copy / fs::relative(file, cell))) << file;
    // What the build lays out is there: the scripts, the JVM library link, a server's log as
    // the source tree has it.
    EXPECT_TRUE(fs::exists(copy / "bin" / "startServer.sh"));
    EXPECT_TRUE(fs::is_symlink(folder.path / "was61" / "java" / "jre" / "lib" / "sparc" / "libjvm.so"));
    const fs::path log = instance / "logs" / "server1" / "SystemOut.log";
    EXPECT_EQ(readFile(folder.path / "was61" / log), readFile(fs::path(ZEV_SIM_SOURCE) / "was" / "was61" / log));
}

}  // namespace
