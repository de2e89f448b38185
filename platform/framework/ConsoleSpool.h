#pragma once
// Where the console keeps an answer between making it and sending it: records (text ending in
// a line end, or rows of one size) appended one by one and read back in order, or rows read
// back by their place. Up to its bound they stay in memory; whatever passes the bound is
// written to a temporary file that has no name (mode 0600, gone when the spool goes), so an
// answer holds at most about twice its bound of memory whatever its size, and a client that
// reads slowly or not at all costs the agent that much and some disk.
//
// The file is made in the first of the spool's folders that takes it. A folder that cannot
// (missing, read-only, full) hands over to the next one, with what was written so far, and is
// listed in Troubles for the owner to report (ReportTroubles). Only when no folder takes the
// records do they stay in memory: the answer is still whole, only not bounded (the trace says
// so too).
//
// Appending never waits on anything but the local disk, so rows may be appended under the
// locks of the sources they come from. One spool belongs to one thread: appending, walking and
// reading take no lock. What reads or marks the framework's state takes its mutex, held only
// for a copy or a mark and never while calling out: the constructor (for the test opener, when
// given none), AnswerFolders, OpenTemporaryFile (for the folders) and ReportTroubles (to tell
// each folder once). That mutex is taken after a table manager's lock and before no other, so
// these may be called under the sources' locks too; ReportTroubles' reporter, which logs, may
// not (see there).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ConsoleSpool {
public:
    static const std::size_t DefaultBound = 256 * 1024;

    // A folder that did not take the spool's file: the call that failed there and its errno.
    struct Trouble {
        std::string folder;
        const char* call;
        int error;
    };

    // How a walk through the records ended: every record handed over, stopped by the caller,
    // or cut because the file could not be read back.
    enum class Walk { Whole, Stopped, Unreadable };

    // Makes the spool's file in a folder: a descriptor, or -1 with errno.
    using Opener = std::function<int(const std::string& folder)>;

    // What the console's own answers call their file when a folder fails it.
    static constexpr const char* AnswerFile = "a console answer's temporary file";

    // `folders`: where the file may be made, in the order they are tried; `open` makes it there
    // (null: the framework's test opener when one is set, else an unnamed file, as
    // OpenTemporaryFile makes); `file` names the file for the operator, as what holds it
    // ("a console answer's temporary file"), when ReportTroubles tells of a folder.
    explicit ConsoleSpool(std::vector<std::string> folders, std::size_t bound = DefaultBound, Opener open = nullptr,
                          const char* file = AnswerFile);
    ~ConsoleSpool();
    ConsoleSpool(const ConsoleSpool&) = delete;
    ConsoleSpool& operator=(const ConsoleSpool&) = delete;

    // Where the next record is appended; call Ended once it holds the whole record (with its
    // line end, for records walked by ForEach).
    std::string& Tail() { return tail_; }
    void Ended();

    // Hands every record, without its line end, to `each` in the order appended, until `each`
    // answers false.
    Walk ForEach(const std::function<bool(std::string_view record)>& each) const;

    // Copies `size` bytes from `offset` of everything appended into `into`; false when not
    // that much was appended or the file could not be read back.
    bool Read(std::size_t offset, char* into, std::size_t size) const;

    // Bytes appended so far, and of them those written to the file.
    std::size_t Size() const { return spilled_ + tail_.size(); }
    std::size_t Spilled() const { return spilled_; }
    // The folder of the file; empty while there is none.
    const std::string& Folder() const { return folder_; }
    // The folders that failed it, in the order they did.
    const std::vector<Trouble>& Troubles() const { return troubles_; }
    // Tells the operator of each folder that failed it, and where its records went instead,
    // through the product's reporter (FrameworkState::answerFolders; the trace without one):
    // each folder once in the process, whichever spool met it first. The reporter logs a
    // message, which may push rows to a table: call it where no table or source lock is held,
    // once the spool is complete, never from Ended.
    void ReportTroubles() const;

    // Where the console's answers keep what passes their bound: TMPDIR (else /tmp), then the
    // folder the agent named for answers TMPDIR cannot take.
    static std::vector<std::string> AnswerFolders();

    // A temporary file as a spool makes it, in the first of AnswerFolders that takes one, for
    // another part of an answer that keeps what passes its bound on disk: read-write,
    // close-on-exec, mode 0600, no name left behind. -1 (errno set) when none can be made; the
    // caller closes it. It tells no one of a folder that failed: it may be called under a
    // table's locks, and the console's own answers tell the operator.
    static int OpenTemporaryFile();

private:
    bool spill();
    int openNext();
    bool moveTo(int fd);

    const std::vector<std::string> folders_;
    const std::size_t bound_;
    const Opener open_;
    const char* const file_;
    std::string tail_;
    int fd_ = -1;
    std::size_t tried_ = 0;  // folders tried so far
    std::string folder_;
    bool fileFailed_ = false;
    std::size_t spilled_ = 0;
    std::vector<Trouble> troubles_;
};
