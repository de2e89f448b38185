#include "platform/framework/ConsoleSpool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/framework/FrameworkState.h"
#include "platform/services/MOK6.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

void traceError(const char* file, const char* folder, int error) {
    TAV6_FUNCTION(tb, "ConsoleSpool", 0x200);
    if (TAV6_Flags(&tb) & TAV6_ERROR)
        TAV6_Printf(&tb, __LINE__, "records kept in memory: no folder takes %s (last %s: %s)", file, folder,
                    std::strerror(error));
}

// A file no one else can open, in `dir`: unnamed where the system allows it, else named
// exclusively and removed at once. -1, with errno, when the folder cannot take one.
int unnamedFile(const std::string& dir) {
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

// Reads `size` bytes at `offset` whole, through interruptions and short reads; false (errno
// set, EIO for a file that ends before them) when the file cannot give them.
bool readAt(int fd, char* into, std::size_t size, std::size_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, into, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        into += n;
        offset += static_cast<std::size_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return true;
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

std::vector<std::string> ConsoleSpool::AnswerFolders() {
    const FrameworkState::AnswerFolders given = FrameworkState::instance().answerFolders();
    std::vector<std::string> folders;
    folders.push_back(!given.temporary.empty() ? given.temporary : MOK6_GetEnv("TMPDIR", ""));
    if (folders.front().empty())
        folders.front() = "/tmp";
    if (!given.fallback.empty() && given.fallback != folders.front())
        folders.push_back(given.fallback);
    return folders;
}

int ConsoleSpool::OpenTemporaryFile() {
    int fd = -1;
    for (const std::string& folder : AnswerFolders()) {
        fd = unnamedFile(folder.empty() ? std::string(".") : folder);
        if (fd >= 0)
            break;
    }
    return fd;
}

void ConsoleSpool::ReportTroubles() const {
    FrameworkState& state = FrameworkState::instance();
    for (const Trouble& trouble : troubles_) {
        if (!state.firstTroubleOf(trouble.folder))
            continue;
        std::string what = std::string(file_) + " in " + trouble.folder + " (" + trouble.call + "; ";
        // A file no other folder took over leaves the rest of the answer in memory.
        const bool inMemory = folder_.empty() || folder_ == trouble.folder;
        what += inMemory ? std::string("kept in memory") : "written in " + folder_;
        what += " instead)";
        const std::string reason = std::strerror(trouble.error);
        if (FrameworkState::ConsoleAnswerTrouble report = state.answerFolders().report) {
            report(what, reason);
        } else {
            TAV6_FUNCTION(tb, "ConsoleSpool::ReportTroubles", 0x200);
            if (TAV6_Flags(&tb) & TAV6_ERROR)
                TAV6_Printf(&tb, __LINE__, "%s: %s", what.c_str(), reason.c_str());
        }
    }
}

ConsoleSpool::ConsoleSpool(std::vector<std::string> folders, std::size_t bound, Opener open, const char* file)
    : folders_(std::move(folders)),
      bound_(bound ? bound : 1),
      open_(open ? std::move(open) : FrameworkState::instance().answerFolders().open),
      file_(file ? file : AnswerFile) {}

ConsoleSpool::~ConsoleSpool() {
    if (fd_ >= 0)
        ::close(fd_);
}

void ConsoleSpool::Ended() {
    if (tail_.size() >= bound_ && !fileFailed_)
        spill();
}

// A new file in the next folder that takes one; -1 when none is left. The folders that do not
// are listed as troubles.
int ConsoleSpool::openNext() {
    while (tried_ < folders_.size()) {
        const std::string& folder = folders_[tried_++];
        const std::string dir = folder.empty() ? std::string(".") : folder;
        int fd = open_ ? open_(dir) : unnamedFile(dir);
        if (fd >= 0)
            return fd;
        troubles_.push_back(Trouble{folder, "open", errno});
    }
    return -1;
}

// Makes `fd`, a new file in the folder tried last, the spool's file, with a copy of what the
// current one holds; false (and `fd` closed) when it cannot take the copy.
bool ConsoleSpool::moveTo(int fd) {
    std::string piece;
    for (std::size_t offset = 0; offset < spilled_; offset += piece.size()) {
        piece.resize(std::min(bound_, spilled_ - offset));
        if (!readAt(fd_, &piece[0], piece.size(), offset)) {
            // The file being left cannot be read back: nothing else could take its records.
            troubles_.push_back(Trouble{folder_, "read", errno});
            ::close(fd);
            return false;
        }
        if (!writeAll(fd, piece.data(), piece.size())) {
            troubles_.push_back(Trouble{folders_[tried_ - 1], "write", errno});
            ::close(fd);
            return false;
        }
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
    folder_ = folders_[tried_ - 1];
    return true;
}

bool ConsoleSpool::spill() {
    for (;;) {
        if (fd_ < 0) {
            int fd = openNext();
            if (fd < 0)
                break;
            fd_ = fd;
            folder_ = folders_[tried_ - 1];
        }
        if (writeAll(fd_, tail_.data(), tail_.size())) {
            spilled_ += tail_.size();
            tail_.clear();
            return true;
        }
        // What was written of this piece is dropped again, and the next folder takes over what
        // this one holds.
        troubles_.push_back(Trouble{folder_, "write", errno});
        (void)!::ftruncate(fd_, static_cast<off_t>(spilled_));
        bool moved = false;
        while (!moved) {
            int fd = openNext();
            if (fd < 0)
                break;
            moved = moveTo(fd);
        }
        if (!moved)
            break;
    }
    // What the file holds stays there; the rest stays in memory.
    fileFailed_ = true;
    if (!troubles_.empty())
        traceError(file_, troubles_.back().folder.c_str(), troubles_.back().error);
    return false;
}

ConsoleSpool::Walk ConsoleSpool::ForEach(const std::function<bool(std::string_view record)>& each) const {
    std::string piece;
    for (std::size_t offset = 0; offset < spilled_;) {
        const std::size_t had = piece.size();
        const std::size_t want = std::min(bound_, spilled_ - offset);
        piece.resize(had + want);
        if (!readAt(fd_, &piece[had], want, offset))
            return Walk::Unreadable;
        offset += want;
        std::size_t taken = records(piece, each);
        if (taken == std::string_view::npos)
            return Walk::Stopped;
        piece.erase(0, taken);
    }
    // Records never straddle the file's end and the memory's start.
    return records(tail_, each) == std::string_view::npos ? Walk::Stopped : Walk::Whole;
}

bool ConsoleSpool::Read(std::size_t offset, char* into, std::size_t size) const {
    if (offset > Size() || size > Size() - offset)
        return false;
    const std::size_t fromFile = offset < spilled_ ? std::min(size, spilled_ - offset) : 0;
    if (fromFile > 0 && !readAt(fd_, into, fromFile, offset))
        return false;
    into += fromFile;
    offset += fromFile;
    size -= fromFile;
    if (size > 0)
        std::memcpy(into, tail_.data() + (offset - spilled_), size);
    return true;
}
