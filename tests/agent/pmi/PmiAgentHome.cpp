/*
 * Builds a private agent home for one test process. It sets every component's trace with "*=0x80",
 * points the message path at messagesDir, initialises the lock table and registers the PMI sample
 * classes. It then makes a unique /tmp folder holding home/logs and a link to the simulated
 * classes, and exports the home, binary and log paths.
 */
#include "PmiAgentHome.h"

#include "agent/runtime/ZEVLock.h"
#include "agent/samples/pmi/ZEVPMISamples.h"
#include "platform/services/TAV6.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

std::string preparePmiAgentHome(const char* prefix, const char* simDir, const char* messagesDir) {
    TAV6_Configure("*=0x80");
    setenv("ZEV_MSG_PATH", messagesDir, 1);
    ZEVLock::init();
    ZEVPMISamples::registerClasses();
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern is copied into a writable
    // NUL-terminated buffer; prefix "zevpmidisc" gives a folder such as /tmp/zevpmidiscAb12Cd.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
    std::string dir = name.data();
    fs::create_directories(dir + "/home/logs");
    fs::create_symlink(std::string(simDir) + "/home/classes", dir + "/home/classes");
    setenv("TELVORHOME", (dir + "/home").c_str(), 1);
    setenv("BinPath", dir.c_str(), 1);
    setenv("VUAXO_LOG_PATH", dir.c_str(), 1);
    return dir;
}
