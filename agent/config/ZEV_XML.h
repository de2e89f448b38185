// The configuration's access to the message parser: reads the parameter file into memory,
// parses it, and walks its fields. Every failing parser call is logged as message 30 with
// the call's name and the parser's error text, and answers a neutral result (0, null, the
// record unchanged, or a return code other than OK) so the reader can go on. A text that does
// not parse, or a file that is not a regular file, is reported under the source's name when
// one is given (the operator's file, not an internal call): the parser's text then gives the
// line and column.
//
// A null container means the document's root. One ZEV_XML parses once; the containers and
// texts it hands out live as long as it does.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/xml/wub.h"

#include <cstdio>
#include <string>

class ZEV_XML : public ZEVMemoryManager {
public:
    ZEV_XML();
    ~ZEV_XML() override;
    ZEV_XML(const ZEV_XML&) = delete;
    ZEV_XML& operator=(const ZEV_XML&) = delete;

    // The name the parse's failures are reported under (copied); none by default.
    void setSourceName(const char* name) { sourceName = name ? name : ""; }

    // Reads the whole file (borrowed, never closed here) and parses it; OK for a null file.
    // 113 (message 30) for a file that is not a regular file or whose reading fails.
    unsigned parse(FILE* file);
    // OK, or 113 when the parser rejects the text (message 30 logged).
    unsigned parse(char* text, long length);
    // Whether a text has been given to the parser: false after a file that could not be read.
    bool parserReached() const { return parserCalled; }

    int getElementCount(WubCFieldContainer* container);
    long getArrayLength(WubCFieldContainer* container, char* name);
    // Index -1 describes the container itself. Always OK; on failure the record is unchanged.
    unsigned getElementInfo(WubCFieldContainer* container, long index, WUBFIELDINFO* info);
    unsigned getElement(WubCFieldContainer* container, char* name, long occurrence,
                        WubCFieldContainer** result);
    const char* getString(WubCFieldContainer* container, const char* name);
    long getNumeric(WubCFieldContainer* container, const char* name);
    // The text of the parser's last error, held in `error`.
    const char* getErrorMessage(WUBERROR* error);

private:
    WubCFieldContainer* container(WubCFieldContainer* given) const {
        return given ? given : documentHandle;
    }
    void logFailure(const char* function, const char* parserCall);
    // The source's name when one was given, else `call`.
    const char* failureSubject(const char* call) const { return sourceName.empty() ? call : sourceName.c_str(); }

    std::string sourceName;
    bool parserCalled = false;
    FILE* inputFile;
    WubCFieldContainer* documentHandle;
};
