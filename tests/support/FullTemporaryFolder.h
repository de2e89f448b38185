// A temporary folder that is full for the files a program makes in it from now on, with no
// fault switch in the product: a test program that links FullTemporaryFolder.cpp has an
// fdopen of its own, which stands in front of the C library's for the whole program. While a
// FullTemporaryFolder stands, a stream opened on a descriptor of a file in its folder, whose
// name begins with its prefix and ends with its suffix, sends every write to /dev/full, which
// refuses it with ENOSPC as a full disk does; the file, made by the program's own open, stays
// there, empty. A stream buffers, so a short write fails only when the stream is flushed or
// closed, as on a full disk. Every other stream is the C library's, unchanged.
//
// Why not a full file system: mounting a small one needs privileges a test may not have, and
// /dev/full itself is out of reach of a file that is created exclusively and never through a
// link. So the seam sends only the stream's writes there.
//
// One at a time, made and ended by the test's thread while nothing it watches runs; the
// streams may be opened on any thread.
#pragma once

#include <string>

class FullTemporaryFolder {
public:
    // The files of `folder` named `prefix`...`suffix` ("": any) are full, all but the first
    // `passing` of them, which are written as usual.
    FullTemporaryFolder(const std::string& folder, const std::string& prefix, const std::string& suffix = "",
                        int passing = 0);
    ~FullTemporaryFolder();
    FullTemporaryFolder(const FullTemporaryFolder&) = delete;
    FullTemporaryFolder& operator=(const FullTemporaryFolder&) = delete;

    // The streams sent to /dev/full so far.
    int filled() const;
};
