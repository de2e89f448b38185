// A file of Java properties, one key=value record a line. Lines that are empty, hold only
// blanks, or begin (after blanks) with "#" or a carriage return are passed over when read.
//
// Every properties file the agent creates has mode 0600 from the start. One that receives a
// credential (a key containing "password", any case), whether written from a property set,
// from another properties file or through putProp, is removed when its object is destroyed,
// whatever the disposition and the trace flags. Credential values never reach the trace.
#pragma once

#include "agent/runtime/ZEVFile.h"
#include "agent/runtime/ZEVJavaProperty.h"

class ZEVJavaPropertySet;

class ZEVPropertiesFile : public ZEVFile {
public:
    // As ZEVFile's constructors, with the extension "PROPS"; a failed open logs message 83.
    ZEVPropertiesFile(const char* directory, const char* fileName, ZEVReturnCode& rc,
                      _InitialStatus status);
    ZEVPropertiesFile(const char* path, ZEVReturnCode& rc, _InitialStatus status);
    // A new output file (disposition 1) holding every property of the source.
    ZEVPropertiesFile(ZEVPropertiesFile& source, ZEVReturnCode& rc, const char* directory,
                      const char* fileName, _OpenStatus openStatus);
    // A new output file (disposition 1) holding every property of the set, in list order.
    ZEVPropertiesFile(ZEVJavaPropertySet& set, ZEVReturnCode& rc, const char* directory,
                      const char* fileName, _OpenStatus openStatus);
    ~ZEVPropertiesFile() override;

    // The next property; an empty one with the reading code (81 at the end) when none is left.
    ZEVJavaProperty getNextProp(ZEVReturnCode& rc);
    // Writes one property as key=value.
    void putProp(const ZEVJavaProperty& property, ZEVReturnCode& rc);

private:
    void logOpenFailure(const char* givenName, int line);
    // Names and creates the file a constructor writes (marked as a credential file first when
    // asked) and lets it be deleted; false, with message 83 logged for `line`, when it cannot
    // be opened.
    bool startWriting(ZEVReturnCode& rc, const char* directory, const char* fileName, bool credential,
                      int line);
    void finishWriting(ZEVReturnCode& rc, _OpenStatus openStatus);
};
