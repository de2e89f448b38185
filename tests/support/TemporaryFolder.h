// A folder of a test's own, made where the caller keeps temporary files: TMPDIR, else /tmp
// (the test environment has already taken out a TMPDIR in which nothing can be made). Header
// only; no state.
#pragma once

#include <sys/un.h>

#include <cstdlib>
#include <string>

namespace zevtest {

// Makes "<TMPDIR or /tmp>/<prefix>XXXXXX" and answers its path; "" when it cannot be made.
// `socketName` names a socket to be bound in it: a socket's whole path must fit its address,
// so where the caller's TMPDIR is too deep for that, the folder is made in /tmp instead.
inline std::string makeTemporaryFolder(const std::string& prefix, const std::string& socketName = "") {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    const std::size_t room = sizeof(sockaddr_un{}.sun_path) - 1;
    if (!socketName.empty() && base.size() + 1 + prefix.size() + 6 + 1 + socketName.size() > room) base = "/tmp";
    std::string pattern = base + "/" + prefix + "XXXXXX";
    return ::mkdtemp(&pattern[0]) ? pattern : std::string();
}

}  // namespace zevtest
