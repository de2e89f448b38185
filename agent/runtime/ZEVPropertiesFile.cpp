/*
 * Reads and writes Java properties files one record at a time through ZEVFile. Two constructors
 * open an existing file and log message 83 when that fails. The other two write a new file from
 * another properties file or from a property set, and they share startWriting (name, owner-only
 * access, credential mark, open, DeleteFile disposition) and finishWriting (an optional close).
 * getNextProp skips blank and comment records. putProp reopens a closed file and marks it a
 * credential file when the property is one.
 */
#include "agent/runtime/ZEVPropertiesFile.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVJavaPropertySet.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Log.h"
#include "platform/rw/RWIterator.h"

ZEV_TRACE_UNIT("ZEVCPRFI");

ZEVPropertiesFile::ZEVPropertiesFile(const char* directory, const char* fileName,
                                     ZEVReturnCode& rc, _InitialStatus status)
    : ZEVFile(directory, fileName, rc, status, "PROPS", true) {
    ZEV_ENTRY("ZEVPropertiesFile constructor 1", ZEV_MINOR);
    if (rc.bad())
        logOpenFailure(fileName, __LINE__);
}

ZEVPropertiesFile::ZEVPropertiesFile(const char* path, ZEVReturnCode& rc, _InitialStatus status)
    : ZEVFile(path, rc, status, "PROPS", true) {
    ZEV_ENTRY("ZEVPropertiesFile constructor 4", ZEV_MINOR);
    if (rc.bad())
        logOpenFailure(path, __LINE__);
}

ZEVPropertiesFile::ZEVPropertiesFile(ZEVPropertiesFile& source, ZEVReturnCode& rc,
                                     const char* directory, const char* fileName,
                                     _OpenStatus openStatus) {
    ZEV_ENTRY("ZEVPropertiesFile constructor 2", ZEV_MINOR);
    if (!startWriting(rc, directory, fileName, false, __LINE__))
        return;
    // Reading stops at the first non-OK code. The end-of-file code is the normal way out and
    // becomes Success below, while a read or putProp error stays in rc.
    while (rc.OK()) {
        ZEVJavaProperty property = source.getNextProp(rc);
        if (rc.OK()) {
            // A copied credential makes this a credential file, as one written from a set.
            if (property.isCredential())
                markCredentialFile();
            putProp(property, rc);
        }
    }
    if (rc == ZEVReturnCode::EndFileEncountered)
        rc = ZEVReturnCode::Success;
    finishWriting(rc, openStatus);
}

ZEVPropertiesFile::ZEVPropertiesFile(ZEVJavaPropertySet& set, ZEVReturnCode& rc,
                                     const char* directory, const char* fileName,
                                     _OpenStatus openStatus) {
    ZEV_ENTRY("ZEVPropertiesFile constructor 3", ZEV_MINOR);
    // The set can tell up front whether it holds a credential, so the file is marked before it is
    // opened. The copy constructor can only mark the file as it meets credentials.
    if (!startWriting(rc, directory, fileName, set.holdsCredential(), __LINE__))
        return;
    RWIterator* next = set.getIterator();
    while (rc.OK()) {
        RWCollectable* item = (*next)();
        // A null item means the iterator is past the last property, and the iterator is deleted
        // after either that or a write failure.
        if (!item)
            break;
        const ZEVJavaProperty& property = *static_cast<ZEVJavaProperty*>(item);
        putProp(property, rc);
        if (rc.OK())
            ZEV_TRACE_DETAIL("The following property was written to %s  %s=%s", getFileName(),
                             property.getKey(), property.traceableValue());
    }
    delete next;
    finishWriting(rc, openStatus);
}

ZEVPropertiesFile::~ZEVPropertiesFile() = default;

bool ZEVPropertiesFile::startWriting(ZEVReturnCode& rc, const char* directory, const char* fileName,
                                     bool credential, int line) {
    // These constructors do not go through ZEVFile's "PROPS" constructors, so the extension is set
    // here.
    setExtension("PROPS");
    createFileName(directory, fileName);
    // Decided before the file exists: a password may arrive in any line, and whoever opened
    // the file before that line could read it later.
    restrictToOwner();
    if (credential)
        markCredentialFile();
    rc = OpenForOutput();
    if (rc.bad()) {
        logOpenFailure(fileName, line);
        return false;
    }
    setDisposition(DeleteFile);
    return true;
}

void ZEVPropertiesFile::finishWriting(ZEVReturnCode& rc, _OpenStatus openStatus) {
    if (openStatus == CloseWhenWritten) {
        ZEVReturnCode closed = CloseFile();
        // A successful close never hides an earlier read or write error.
        if (rc.OK())
            rc = closed;
    }
}

void ZEVPropertiesFile::logOpenFailure(const char* givenName, int line) {
    // Without a name of its own the generated full name is the one that tells the operator.
    const char* name = givenName && *givenName ? givenName : getFileName();
    ZEVAgentEnvironment* environment = ZEVAgentEnvironment::getEnvironment();
    // Without an environment or log, the failure goes unlogged and rc alone reports it.
    const ZEV_Log* log = environment ? environment->getLog() : nullptr;
    if (log)
        log->LogError(__FILE__, "ZEVPropertiesFile::ZEVPropertiesFile", line, 83, name);
}

ZEVJavaProperty ZEVPropertiesFile::getNextProp(ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVPropertiesFile::getNextProp", ZEV_MINOR);
    for (;;) {
        RWCString record = getNextRecord(rc);
        if (rc.bad())
            return ZEVJavaProperty();
        std::size_t start = 0;
        // Example: "   # note" gives start 3 and '#', so it is skipped. "   " reaches the length
        // and is skipped. "a=b\n" yields "a=b". Only '\n' is trimmed, so a '\r' before it stays.
        while (start < record.length() && record[start] == ' ')
            ++start;
        if (start >= record.length())
            continue;
        char first = record[start];
        if (first == '#' || first == '\n' || first == '\r')
            continue;
        std::size_t end = record.length();
        while (end > start && record[end - 1] == '\n')
            --end;
        return ZEVJavaProperty(RWCString(record.data() + start, end - start).data());
    }
}

void ZEVPropertiesFile::putProp(const ZEVJavaProperty& property, ZEVReturnCode& rc) {
    ZEV_ENTRY("ZEVPropertiesFile::putProp", ZEV_MINOR);
    // A Closed file is reopened for output first. Gone yields UnableOpenOutputPropertiesFile, and
    // any other state writes nothing and leaves rc unchanged.
    if (getState() == Closed) {
        rc = OpenForOutput();
        if (rc.bad())
            return;
    }
    if (getState() == OpenForOutputState) {
        if (property.isCredential())
            markCredentialFile();
        RWCString record = property.createPropertyRecord();
        // A null record writes nothing and keeps rc as it was.
        if (!record.isNull())
            rc = putNextRecord(record.data());
    } else if (getState() == Gone) {
        rc = ZEVReturnCode::UnableOpenOutputPropertiesFile;
    }
}
