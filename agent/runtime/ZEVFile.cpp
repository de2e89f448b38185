/*
 * Keeps one host text file, named by the caller or generated, in one of four states: Closed, open
 * for input, open for output and Gone. The constructors name the file and open it. getNextRecord
 * and putNextRecord open it on demand from Closed, and every open first closes any stream already
 * held. settleOpen records each open's outcome in handle_ and state_, and that state decides what
 * later reads, writes and deleteFile do. The destructor closes the file and removes it when the
 * disposition or a credential mark asks for that.
 */
#include "agent/runtime/ZEVFile.h"

#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/DOV.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCPRFI");

namespace {
// Tries with sequence numbers before an exclusive creation gives up.
const int MaxNameAttempts = 10000;

// Every descriptor opened here is write-only and close-on-exec; callers add the creation flags.
int openFlags(int extra) {
    return O_WRONLY | O_CLOEXEC | extra;
}
}  // namespace

ZEVFile::ZEVFile() : extension_("TMP") {
    ZEV_ENTRY("ZEVFile constructor 1", ZEV_MINOR);
}

ZEVFile::ZEVFile(const char* directory, const char* fileName, ZEVReturnCode& rc,
                 _InitialStatus status, const char* extension, bool ownerOnly)
    : ownerOnly_(ownerOnly ? 1 : 0) {
    ZEV_ENTRY("ZEVFile constructor 2", ZEV_MINOR);
    // Must come before createFileName, because a generated name is built from extension_.
    setExtension(extension);
    createFileName(directory, fileName);
    rc = openAsAsked(status);
}

ZEVFile::ZEVFile(const char* path, ZEVReturnCode& rc, _InitialStatus status,
                 const char* extension, bool ownerOnly)
    : ownerOnly_(ownerOnly ? 1 : 0) {
    ZEV_ENTRY("ZEVFile constructor 3", ZEV_MINOR);
    setExtension(extension);
    // A null path becomes an empty name; generated_ stays 0, so an output open creates or empties
    // the path as it stands.
    setNames(RWCString(path ? path : ""));
    rc = openAsAsked(status);
}

unsigned ZEVFile::openAsAsked(_InitialStatus status) {
    unsigned rc;
    if (status != OpenInput) {
        rc = OpenForOutput();
        // Set even when the open fails; deleteFile then finds the state Gone and removes nothing.
        disposition_ = DeleteFile;
    } else {
        rc = OpenForInput();
        disposition_ = KeepFile;
    }
    return rc;
}

ZEVFile::~ZEVFile() {
    ZEV_ENTRY("ZEVFile destructor", ZEV_MINOR);
    if (state_ != Closed)
        CloseFile();
    // deleteFile may still keep the file under flow tracing unless it holds a credential.
    if (disposition_ == DeleteFile || credential_)
        deleteFile();
}

void ZEVFile::setExtension(const char* extension) {
    extension_ = extension ? extension : "TMP";
}

void ZEVFile::setNames(const RWCString& path) {
    name_ = path;
    fullName_ = path;
}

void ZEVFile::createFileName(const char* directory, const char* fileName) {
    ZEV_ENTRY("ZEVFile::createFileName", ZEV_MINOR);
    // A null or empty directory means /tmp/; since dir is then never empty, the last-character
    // check below stays in range.
    RWCString dir(directory && *directory ? directory : "/tmp/");
    if (dir[dir.length() - 1] != '/')
        dir += "/";
    if (fileName && *fileName) {
        generated_ = 0;
        setNames(dir + fileName);
    } else {
        // Example: pid 4242 at 13:05:09 in directory /tmp with extension TMP gives stem
        // /tmp/ZEV_4242_13_5_9 and name /tmp/ZEV_4242_13_5_9.TMP, because %i adds no leading
        // zeros.
        time_t now = std::time(nullptr);
        struct tm local;
        DOV_localtime(&now, &local);
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "ZEV_%i_%i_%i_%i", static_cast<int>(getpid()),
                      local.tm_hour, local.tm_min, local.tm_sec);
        generated_ = 1;
        // The name is only proposed here; created_ stays 0 until an exclusive open succeeds, so
        // the first output open searches for a free name.
        created_ = 0;
        stem_ = dir + buffer;
        setNames(stem_ + "." + extension_);
    }
    ZEV_TRACE_DETAIL("Full name of file is %s, stylish name is %s", fullName_.data(),
                     name_.data());
}

// Creates a file of the generated name that did not exist before: the plain name first,
// then the name with a sequence number. O_NOFOLLOW and O_EXCL together refuse a planted
// link or file, so nobody else's file is ever emptied or written.
FILE* ZEVFile::openGeneratedForOutput() {
    // This object already made the file, so it is reopened and emptied; O_EXCL would fail on it.
    if (created_) {
        int fd = open(name_.data(), openFlags(O_CREAT | O_TRUNC | O_NOFOLLOW), 0600);
        return fd < 0 ? nullptr : fdopen(fd, "w");
    }
    // Attempt 0 tries the stem alone and attempt n adds _n, so once /tmp/ZEV_4242_13_5_9.TMP is
    // taken, /tmp/ZEV_4242_13_5_9_1.TMP is tried.
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        RWCString candidate(stem_);
        if (attempt > 0) {
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, "_%i", attempt);
            candidate += suffix;
        }
        candidate += ".";
        candidate += extension_;
        int fd = open(candidate.data(), openFlags(O_CREAT | O_EXCL | O_NOFOLLOW), 0600);
        if (fd >= 0) {
            // The names follow the file actually created, so later opens, deleteFile and
            // getFileName reach it.
            setNames(candidate);
            created_ = 1;
            FILE* file = fdopen(fd, "w");
            if (!file)
                close(fd);
            return file;
        }
        // Only a taken name is worth another try; any other error, such as a missing directory or
        // no permission, fails the open at once.
        if (errno != EEXIST)
            return nullptr;
    }
    // Every tried name was taken, so the caller sees the open fail.
    return nullptr;
}

unsigned ZEVFile::OpenForOutput() {
    ZEV_ENTRY("ZEVFile::OpenForOutput", ZEV_MINOR);
    // A second open would otherwise lose the first stream and its descriptor.
    CloseFile();
    FILE* file = nullptr;
    if (generated_) {
        file = openGeneratedForOutput();
    } else if (ownerOnly_) {
        // O_NOFOLLOW makes an open through a symbolic link fail instead of emptying and narrowing
        // the link's target.
        int fd = open(name_.data(), openFlags(O_CREAT | O_TRUNC | O_NOFOLLOW), 0600);
        if (fd >= 0) {
            fchmod(fd, 0600);  // an existing file keeps its mode on O_CREAT
            file = fdopen(fd, "w");
            if (!file)
                close(fd);
        }
    } else {
        // The e in the mode makes the stream close-on-exec; w creates or empties the file and
        // follows links.
        file = std::fopen(name_.data(), "we");
    }
    ZEV_RETURN(settleOpen(file, true, zevTrace_));
}

unsigned ZEVFile::OpenForInput() {
    ZEV_ENTRY("ZEVFile::OpenForInput", ZEV_MINOR);
    CloseFile();
    ZEV_RETURN(settleOpen(std::fopen(name_.data(), "re"), false, zevTrace_));
}

unsigned ZEVFile::settleOpen(FILE* file, bool output, const ZEVFunctionTrace& trace) {
    const char* direction = output ? "output" : "input";
    const bool detail = (trace.flags() & TAV6_DETAIL) != 0;
    if (file) {
        handle_ = file;
        state_ = output ? OpenForOutputState : OpenForInputState;
        if (detail)
            TAV6_Printf(trace.block(), __LINE__, "File %s is open for %s", name_.data(), direction);
        return ZEVReturnCode::Success;
    }
    // A failed output open leaves Gone, so later writes answer the open failure instead of
    // retrying; a failed input open leaves Closed, so the next getNextRecord tries again.
    state_ = output ? Gone : Closed;
    unsigned rc = output ? ZEVReturnCode::UnableOpenOutputPropertiesFile
                         : ZEVReturnCode::UnableOpenInputPropertiesFile;
    if (detail)
        TAV6_Printf(trace.block(), __LINE__, "File %s cannot be opened for %s - RC = %i", name_.data(),
                    direction, static_cast<int>(rc));
    return rc;
}

unsigned ZEVFile::CloseFile() {
    ZEV_ENTRY("ZEVFile::CloseFile", ZEV_MINOR);
    unsigned rc = ZEVReturnCode::Success;
    // A closed or gone file is left as it is and answers Success; only a failed fclose on an
    // output stream changes rc.
    if (state_ == OpenForInputState || state_ == OpenForOutputState) {
        // fclose writes what is still buffered: a failure there is lost data.
        if (std::fclose(handle_) != 0 && state_ == OpenForOutputState)
            rc = ZEVReturnCode::UnableCopyPropertiesFileIOError;
        ZEV_TRACE_DETAIL("File %s has been closed", name_.data());
        state_ = Closed;
        handle_ = nullptr;
    }
    ZEV_RETURN(rc);
}

unsigned ZEVFile::deleteFile() {
    ZEV_ENTRY("ZEVFile::deleteFile", ZEV_MINOR);
    if (state_ == OpenForInputState || state_ == OpenForOutputState)
        CloseFile();
    // Under flow tracing, a file without a credential is kept for inspection. Otherwise only a
    // Closed file is unlinked, since a Gone one was never created or is already removed.
    if (ZEV_TRACE_ON(TAV6_FLOW) && !credential_) {
        ZEV_TRACE_DETAIL("File %s not deleted because of Detail tracing", name_.data());
    } else if (state_ == Closed) {
        unlink(name_.data());
        ZEV_TRACE_DETAIL("File %s has been deleted", name_.data());
    }
    // Set to Gone even when the file was kept, so this object no longer reads or writes it.
    state_ = Gone;
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

// rc is read as well as written. A stream already open for input is read only while the caller's
// rc is OK. A failed open from Closed leaves the record empty and rc holding the open's code.
RWCString ZEVFile::getNextRecord(ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVFile::getNextRecord", ZEV_MINOR);
    RWCString record;
    if (state_ == Closed)
        rc = OpenForInput();
    if (state_ == OpenForInputState) {
        if (rc.OK()) {
            char* line = nullptr;
            std::size_t capacity = 0;
            // getline grows its buffer to fit the whole line. It answers -1 both at the end of the
            // file and on an error, and both end the reading as end of file.
            ssize_t length = getline(&line, &capacity, handle_);
            if (length <= 0) {
                rc = ZEVReturnCode::EndFileEncountered;
            } else {
                record = RWCString(line, static_cast<std::size_t>(length));
                // Example: for a file holding a=1, a newline and then b=2, the reads answer a=1
                // with its newline, then b=2 with a newline appended, then end of file with an
                // empty record.
                if (record[record.length() - 1] != '\n')
                    record += '\n';
                if (ZEV_TRACE_ON(TAV6_DETAIL)) {
                    RWCString shown = ZEVJavaProperty::traceableRecord(record);
                    ZEV_TRACE_ALWAYS("Record read= %s", shown.data());
                }
            }
            std::free(line);
        }
    } else if (state_ == OpenForOutputState || state_ == Gone) {
        // Nothing can be read here; the end of file stops every reading loop.
        rc = ZEVReturnCode::EndFileEncountered;
    }
    return record;
}

unsigned ZEVFile::putNextRecord(const char* record) {
    ZEV_ENTRY("ZEVFile::putNextRecord", ZEV_MINOR);
    unsigned rc = ZEVReturnCode::Success;
    // From Closed this opens for output, which creates or empties the file, so writing again after
    // CloseFile starts the file over.
    if (state_ == Closed)
        rc = OpenForOutput();
    if (state_ == OpenForOutputState && rc == ZEVReturnCode::Success) {
        // A null record is written as an empty line.
        const char* text = record ? record : "";
        std::size_t length = std::strlen(text);
        if (std::fwrite(text, 1, length, handle_) != length || std::fputc('\n', handle_) == EOF)
            rc = ZEVReturnCode::UnableCopyPropertiesFileIOError;
    } else if (state_ == Gone || state_ == OpenForInputState) {
        // The file was never created, is deleted or is open for reading: the record is lost,
        // so say so.
        rc = ZEVReturnCode::UnableOpenOutputPropertiesFile;
    }
    ZEV_RETURN(rc);
}

void ZEVFile::restrictToOwner() {
    // Used by later output opens of a named file; a generated file is created with mode 0600
    // anyway.
    ownerOnly_ = 1;
    if (state_ == OpenForOutputState && handle_)
        fchmod(fileno(handle_), 0600);
}

void ZEVFile::markCredentialFile() {
    restrictToOwner();
    // The destructor then deletes the file whatever its disposition, and deleteFile removes it
    // even under flow tracing.
    credential_ = 1;
}
