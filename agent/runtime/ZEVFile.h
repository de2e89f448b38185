// A text file of the host, read and written one line (a record) at a time.
//
// The name is given by the caller or generated as "ZEV_<pid>_<hour>_<minute>_<second>.<ext>"
// in the given directory or "/tmp/". A generated name is created exclusively (never
// following a link, mode 0600); when that name is taken, a sequence number is added
// ("ZEV_<pid>_<h>_<m>_<s>_<n>.<ext>") until a free one is found, so two files generated in
// the same second never share a file. A file the caller names keeps the ordinary behaviour:
// an open for output creates or empties it.
//
// Records are read whole, whatever their length, and always end with a newline. Every
// descriptor is close-on-exec.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

#include <cstdio>

class ZEVFunctionTrace;

class ZEVFile : public ZEVCollectable {
public:
    enum _InitialStatus { OpenInput = 0, OpenOutput = 1 };
    enum _Disposition { KeepFile = 0, DeleteFile = 1 };
    enum _OpenStatus { LeaveOpen = 0, CloseWhenWritten = 1 };
    enum _State { Closed = 0, OpenForInputState = 1, OpenForOutputState = 2, Gone = 3 };

    ZEVFile();
    // Status 0 opens an existing file for input (disposition 0); any other status creates
    // the file for output (disposition 1). A null or empty file name generates one. With
    // ownerOnly, a file created for output has mode 0600 (see restrictToOwner).
    ZEVFile(const char* directory, const char* fileName, ZEVReturnCode& rc,
            _InitialStatus status, const char* extension = "TMP", bool ownerOnly = false);
    // The path is used as it stands.
    ZEVFile(const char* path, ZEVReturnCode& rc, _InitialStatus status,
            const char* extension = "TMP", bool ownerOnly = false);
    ~ZEVFile() override;
    ZEVFile(const ZEVFile&) = delete;
    ZEVFile& operator=(const ZEVFile&) = delete;

    void createFileName(const char* directory, const char* fileName);
    // Either open closes a stream the object already has open first.
    unsigned OpenForOutput();
    unsigned OpenForInput();
    // OK, or 77 when closing a file open for output failed (its data may be lost).
    unsigned CloseFile();
    // Closes and removes the file; always OK.
    unsigned deleteFile();

    // The next line with its newline (appended when the file's last line lacks one); code
    // 81 and an empty record at the end of the file, and on a file that is open for output
    // or gone.
    virtual RWCString getNextRecord(ZEVReturnCode& rc);
    // Writes the text and a newline. 79 when the file could not be created or is open for
    // input, 77 when the write fails.
    virtual unsigned putNextRecord(const char* record);

    const char* getFileName() const { return fullName_.data(); }
    void setDisposition(_Disposition disposition) { disposition_ = disposition; }
    _Disposition getDisposition() const { return disposition_; }
    int getState() const { return state_; }

    // 1 when the file holds a credential (see markCredentialFile).
    int holdsCredential() const { return credential_; }

protected:
    // Only the owner may read the file: it is created with mode 0600 (a named file that
    // exists is narrowed to it, and never reached through a symbolic link), and an open file
    // is narrowed at once.
    void restrictToOwner();
    // As restrictToOwner, and the file is removed when the object is destroyed, whatever
    // the disposition and the trace flags.
    void markCredentialFile();
    void setExtension(const char* extension);
    const char* getExtension() const { return extension_.data(); }

private:
    FILE* openGeneratedForOutput();
    // Takes the outcome of an open for output or input: records the handle and the state and
    // answers the return code, tracing under the calling open's trace block.
    unsigned settleOpen(FILE* file, bool output, const ZEVFunctionTrace& trace);
    // The open a constructor was asked for; a file opened for output is deleted with the object.
    unsigned openAsAsked(_InitialStatus status);
    void setNames(const RWCString& path);

    int state_ = Closed;
    RWCString name_;
    RWCString fullName_;
    RWCString extension_;
    FILE* handle_ = nullptr;
    _Disposition disposition_ = KeepFile;
    // The name was generated here: output opens create it exclusively.
    int generated_ = 0;
    // This object created the generated file, so a later open for output reopens that file.
    int created_ = 0;
    // Directory and "ZEV_<pid>_<h>_<m>_<s>" of a generated name, without sequence number.
    RWCString stem_;
    int ownerOnly_ = 0;
    int credential_ = 0;
};
