#include "tests/support/TestEnvironment.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace zevtest {

namespace {

// What steers the agent, its platform and the tests' helpers: every name that begins with one
// of the prefixes, and the names given whole.
const char* const SteeringPrefixes[] = {"ZEV_", "VUAXO_"};
const char* const SteeringNames[] = {"TELVORHOME", "BinPath"};

bool steers(const std::string& name) {
    for (const char* prefix : SteeringPrefixes)
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    for (const char* whole : SteeringNames)
        if (name == whole) return true;
    return false;
}

// A temporary folder the caller named but this process cannot make files in (gone, no folder,
// not writable) would fail every test that makes one: they go to /tmp instead.
void settleTemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    if (!folder) return;
    struct stat st;
    if (*folder == '\0' || stat(folder, &st) != 0 || !S_ISDIR(st.st_mode) || access(folder, W_OK | X_OK) != 0)
        unsetenv("TMPDIR");
}

void setEntry(const char* entry) {
    const char* equals = std::strchr(entry, '=');
    if (!equals) return;
    setenv(std::string(entry, equals).c_str(), equals + 1, 1);
}

// Before the static objects of every other priority: none of them sees the caller's settings.
__attribute__((constructor(101))) void settleBeforeStaticObjects() { settleEnvironment(); }

}  // namespace

void settleEnvironment() {
    // Names first: unsetenv changes the list being walked.
    std::vector<std::string> taken;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (steers(name)) taken.push_back(name);
    }
    for (const std::string& name : taken) unsetenv(name.c_str());
    settleTemporaryFolder();
    setenv("ZEV_MSG_PATH", ZEV_TEST_MESSAGES_DIR, 1);
    for (const char* const* entry = DeclaredEnvironment; *entry; ++entry) setEntry(*entry);
}

}  // namespace zevtest
