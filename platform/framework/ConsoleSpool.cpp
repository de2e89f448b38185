#include "platform/framework/ConsoleSpool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/services/MOK6.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

void traceError(const char* what, int error) {
    TAV6_FUNCTION(tb, "ConsoleSpool", 0x200);
    if (TAV6_Flags(&tb) & TAV6_ERROR)
        TAV6_Printf(&tb, __LINE__, "console answer kept in memory: %s: %s", what, std::strerror(error));
}

// A file no one else can open: unnamed where the system allows it, else named exclusively and
// removed at once.
int unnamedFile() {
    std::string dir = MOK6_GetEnv("TMPDIR", "");
    if (dir.empty())
        dir = "/tmp";
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
#endif
    std::string name = dir + "/zevanswer.XXXXXX";
    fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Hands each whole record of text to each and answers the bytes they took (what follows the
// last line end is a record not read whole yet); npos when each answered false.
std::size_t records(std::string_view text, const std::function<bool(std::string_view)>& each) {
    std::size_t start = 0;
    for (;;) {
        const void* nl = std::memchr(text.data() + start, '\n', text.size() - start);
        if (!nl)
            return start;
        std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
        if (!each(text.substr(start, end - start)))
            return std::string_view::npos;
        start = end + 1;
    }
}

}  // namespace

int ConsoleSpool::OpenTemporaryFile() {
    return unnamedFile();
}

ConsoleSpool::~ConsoleSpool() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ConsoleSpool::Ended() {
    if (tail_.size() >= bound_ && !fileFailed_)
        spill();
}

bool ConsoleSpool::spill() {
    if (fd_ < 0) {
        fd_ = unnamedFile();
        if (fd_ < 0) {
            fileFailed_ = true;
            traceError("no temporary file", errno);
            return false;
        }
    }
    if (!writeAll(fd_, tail_.data(), tail_.size())) {
        // What was written of this piece is dropped again; the piece stays in memory.
        int error = errno;
        (void)!::ftruncate(fd_, static_cast<off_t>(spilled_));
        fileFailed_ = true;
        traceError("the temporary file cannot be written", error);
        return false;
    }
    spilled_ += tail_.size();
    tail_.clear();
    return true;
}

bool ConsoleSpool::ForEach(const std::function<bool(std::string_view record)>& each) const {
    std::string piece;
    std::size_t offset = 0;
    while (offset < spilled_) {
        std::size_t had = piece.size();
        std::size_t want = std::min(bound_, spilled_ - offset);
        piece.resize(had + want);
        ssize_t n = ::pread(fd_, &piece[had], want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) {
            piece.resize(had);
            continue;
        }
        if (n <= 0)
            return false;
        piece.resize(had + static_cast<std::size_t>(n));
        offset += static_cast<std::size_t>(n);
        std::size_t taken = records(piece, each);
        if (taken == std::string_view::npos)
            return false;
        piece.erase(0, taken);
    }
    // Records never straddle the file's end and the memory's start.
    return records(tail_, each) != std::string_view::npos;
}
