// A test's private copy of one of the build's simulated WebSphere installation trees.
//
// The copy is made from the trees the build lays out below <sim build folder>/laid, which
// nothing runs against, not from the build's own cell below <sim build folder>/was: a run of
// the demo or of an agent there leaves the servers' state file, a data collector's options
// naming that run's parameter file, and logs, none of which belong to a test's cell. So a
// test's cell starts as a fresh build's, whatever ran on the build before it. Symbolic links
// (the JVM library links) are copied as links.
#pragma once

#include <filesystem>
#include <string>

namespace zevtest {

// Copies tree `tree` (was35 .. was61) of the sim build folder `simDir` to `to`, which must
// not exist yet.
inline void copySimulatedTree(const std::filesystem::path& simDir, const std::string& tree,
                              const std::filesystem::path& to) {
    std::filesystem::copy(simDir / "laid" / tree, to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
}

}  // namespace zevtest
