// A folder of a fuzzer's own for the files it writes: made in TMPDIR (else /tmp) as the
// fuzzer starts, named zevfuzz-<what>-XXXXXX, and removed with the files left in it when the
// object goes, at the fuzzer's normal end. A fuzzer that keeps its folder for the whole run
// holds it in a static object; one that needs its files only to start (a parameter file read
// once) removes it as soon as it has started. The fuzzers settle their environment as the test
// processes do (tests/support/TestEnvironment.h), so a TMPDIR in which no file can be made is
// gone before this reads it. No folder, no fuzzing: the constructor aborts.
// Header only, like the other helpers of the fuzzers.
#pragma once

#include <cstdlib>
#include <string>

#include <dirent.h>
#include <unistd.h>

namespace zevfuzz {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const char* what) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zevfuzz-" + what + "-XXXXXX";
        if (!mkdtemp(&pattern[0])) std::abort();
        path_ = pattern;
    }
    ~TemporaryFolder() { remove(); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const char* name) const { return path_ + "/" + name; }

    // The files in the folder (it holds no folders), then the folder; once.
    void remove() {
        if (path_.empty()) return;
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") unlink(file(name.c_str()).c_str());
            }
            closedir(dir);
        }
        rmdir(path_.c_str());
        path_.clear();
    }

private:
    std::string path_;
};

}  // namespace zevfuzz
