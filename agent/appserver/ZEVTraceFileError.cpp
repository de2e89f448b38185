/*
 * Maps an errno from opening, reading or deleting a trace file to a cause an operator reads, and
 * to whether the file is known to hold no rows, both taken from one fixed table that is searched
 * on each call.
 */
#include "agent/appserver/ZEVTraceFileError.h"

#include "agent/runtime/ZEVPortable.h"

#include <cerrno>

namespace {

struct ErrorRow {
    int number;
    const char* words;
    bool nothingToRead;
};

// A file gone, refused or of another kind holds no rows; every other failure may pass and
// leaves rows unread.
const ErrorRow Rows[] = {
    {ENOENT, "the file is not there", true},
    {ENOTDIR, "the trace folder is not a folder", true},
    {ELOOP, "it is a symbolic link", true},
    {EINVAL, "it is not a regular file", true},
    {EACCES, "the agent's user has no permission for it", true},
    {EPERM, "the agent's user has no permission for it", true},
    {EROFS, "the trace folder is read-only", false},
    {EBUSY, "the file is in use", false},
    {EIO, "the disk reported an input/output error", false},
    {EMFILE, "the agent has no file descriptor to spare", false},
    {ENFILE, "the system has no file descriptor to spare", false},
    {ENOMEM, "the system has no memory to spare", false},
};

// Searches the table in order; the first row with this number wins, and a number the table lacks
// yields null.
const ErrorRow* rowOf(int errorNumber) {
    for (const ErrorRow& row : Rows)
        if (row.number == errorNumber) return &row;
    return nullptr;
}

}  // namespace

std::string ZEVTraceFileError::words(int errorNumber) {
    const ErrorRow* row = rowOf(errorNumber);
    return row ? row->words : ZEVGetLastErrorText(errorNumber);
}

bool ZEVTraceFileError::nothingToRead(int errorNumber) {
    const ErrorRow* row = rowOf(errorNumber);
    // A number missing from the table answers false, just as the rows marked false do.
    return row && row->nothingToRead;
}
