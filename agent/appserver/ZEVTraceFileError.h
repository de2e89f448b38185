// What an error of the system means for an application trace file, in one table: the cause
// an operator reads in a message when the file cannot be opened, read or deleted, and whether
// the error leaves nothing to read (the file is gone, is no regular file, is a link, or may
// not be read) or only kept the file's records from being read now (every other error: no
// descriptor or memory to spare, a failing disk, a network folder that timed out or went
// stale).
//
// Stateless; every call may come from any thread.
#pragma once

#include <string>

class ZEVTraceFileError {
public:
    // The cause of the error number in an operator's words ("the file is not there", "the
    // trace folder is read-only"); for a number the table does not name, the system's text
    // with the number.
    static std::string words(int errorNumber);
    // Whether a file that could not be opened, or whose status could not be taken, with this
    // errno holds nothing to show: ENOENT, ENOTDIR, ELOOP, EACCES, EPERM, and EINVAL (which
    // the trace readers set for a file that is not regular). Any other number may hide rows.
    static bool nothingToRead(int errorNumber);
};
