/*
 * Wraps the message parser for the parameter file. parse(FILE*) checks that the file is regular,
 * reads all of it into a doubling buffer and hands the bytes to parse(text, length), which keeps
 * the document handle. The getters then look up fields in a given container, or in that document
 * for a null one. Each getter turns a failing parser call into message 30 through logFailure and
 * returns a neutral result. Trace dumps of the text and of field values are left out when they
 * mention "password" in any case.
 */
#include "agent/config/ZEV_XML.h"

#include "agent/config/ZEVConfigLog.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVCXMLP");

namespace {
// Text that mentions a password is kept out of the trace's dumps.
bool holdsPassword(const char* text, std::size_t length) {
    // Compared with lower-cased text, so the word must stay in lower case.
    static const char Word[] = "password";
    const std::size_t wordLength = sizeof Word - 1;
    if (!text || length < wordLength) return false;
    // Tries every offset where the word still fits: a length of 10 tries offsets 0, 1 and 2.
    for (std::size_t i = 0; i + wordLength <= length; ++i) {
        std::size_t k = 0;
        while (k < wordLength && std::tolower(static_cast<unsigned char>(text[i + k])) == Word[k]) ++k;
        if (k == wordLength) return true;
    }
    return false;
}
}  // namespace

ZEV_XML::ZEV_XML() : inputFile(nullptr), documentHandle(nullptr) {}

ZEV_XML::~ZEV_XML() {
    ZEV_ENTRY("ZEV_XML::~ZEV_XML", ZEV_PRIVATE);
    // Closes only a handle that the parser left behind.
    if (documentHandle) wubCloseHandle(&documentHandle, nullptr, nullptr);
}

void ZEV_XML::logFailure(const char* function, const char* parserCall) {
    WUBERROR error;
    // The returned text belongs to the local error record, so it is logged before this method
    // returns.
    const char* text = getErrorMessage(&error);
    ZEV_CONFIG_LOG(LogMessage, function, 30, parserCall, text);
}

unsigned ZEV_XML::parse(FILE* file) {
    ZEV_ENTRY("ZEV_XML::parse(FILE*)", ZEV_PUBLIC);
    inputFile = file;
    // A null file counts as no parameter file: success, and the defaults stay.
    if (!file) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
    // Only a regular file has an end: a FIFO or a device would be read into an ever larger
    // buffer until memory ran out.
    struct stat status {};
    // A failing fstat is reported the same way as a file that is not regular.
    if (::fstat(::fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) {
        ZEV_CONFIG_LOG(LogMessage, "ZEV_XML::parse", 30, failureSubject("fstat"),
                       "the parameter file is not a regular file");
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidAgentConfigurationFile));
    }

    // The size is never asked: the file is read again into a larger buffer until one read
    // leaves room to spare. The buffer doubles, so a large file costs a few passes only.
    std::size_t size = 0;
    char* buffer = nullptr;
    std::size_t got = 0;
    for (;;) {
        // The buffer that proved too small is released with the size it was allocated with.
        if (buffer) ZEVMemoryManager::operator delete(buffer, size);
        // Sizes run 512, 1024, 2048 and so on. A 1500-byte file is read three times and parsed
        // from the 2048-byte buffer. A file of exactly 512 bytes takes a second pass that reads
        // 512 into 1024.
        size = size == 0 ? 512 : size * 2;
        buffer = static_cast<char*>(ZEVMemoryManager::operator new(size));
        // Nothing leaks here: the earlier buffer was freed before this allocation.
        if (!buffer) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::OutOfStorage));
        // Each pass reads again from the start, since the earlier, shorter reads are thrown away.
        std::rewind(file);
        got = std::fread(buffer, 1, size, file);
        if (got < size) break;
    }
    // A read that failed part way would parse what came before it as the whole file.
    if (std::ferror(file)) {
        RWCString reason;
        // errno is captured before the buffer is freed or anything is logged.
        ZEVGetLastError(&reason, errno);
        ZEVMemoryManager::operator delete(buffer, size);
        ZEV_CONFIG_LOG(LogMessage, "ZEV_XML::parse", 30, failureSubject("fread"), reason.data());
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidAgentConfigurationFile));
    }
    // The bytes are not terminated, so the parser is given their count.
    unsigned rc = parse(buffer, static_cast<long>(got));
    ZEVMemoryManager::operator delete(buffer, size);
    ZEV_RETURN(rc);
}

unsigned ZEV_XML::parse(char* text, long length) {
    ZEV_ENTRY("ZEV_XML::parse", ZEV_PUBLIC);
    WUBPARSEOPTIONS options = WubParseOptionsTemplate;
    options.format.optionWord = WUB_FORMAT_XML;
    // Dumps only under the flow trace flag and only for a non-empty text.
    if (text && length > 0 && ZEV_TRACE_ON(TAV6_FLOW)) {
        if (holdsPassword(text, static_cast<std::size_t>(length)))
            ZEV_TRACE_ALWAYS("XML to parse is not shown: it holds a password");
        else
            TAV6_Dump(&zevTraceBlock_, __LINE__, text, static_cast<std::size_t>(length), "XML to parse");
    }
    // Set before the call, so parserReached is true even when parsing fails.
    parserCalled = true;
    if (!wubParseMessage(nullptr, text, length, &options, nullptr, &documentHandle)) {
        logFailure("ZEV_XML::parse", failureSubject("wubParseMessage"));
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidAgentConfigurationFile));
    }
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

int ZEV_XML::getElementCount(WubCFieldContainer* given) {
    ZEV_ENTRY("ZEV_XML::getElementCount", ZEV_PRIVATE);
    WUBMSGINFO info = WubMsgInfoTemplate;
    // A failure reads as zero fields, so a caller's loop over them runs no times.
    if (!wubGetMessageInfo(container(given), nullptr, &info)) {
        logFailure("ZEV_XML::getElementCount", "wubGetMessageInfo");
        ZEV_RETURN(0);
    }
    ZEV_RETURN(static_cast<int>(info.fieldCount));
}

long ZEV_XML::getArrayLength(WubCFieldContainer* given, char* name) {
    ZEV_ENTRY("ZEV_XML::getArrayLength", ZEV_PRIVATE);
    long length = 0;
    // An array that cannot be read has length 0.
    if (!wubGetArrayLength(container(given), name, &length, nullptr, nullptr)) {
        logFailure("ZEV_XML::getArrayLength", "wubGetArrayLength");
        ZEV_RETURN(0L);
    }
    ZEV_RETURN(length);
}

unsigned ZEV_XML::getElementInfo(WubCFieldContainer* given, long index, WUBFIELDINFO* info) {
    ZEV_ENTRY("ZEV_XML::getElementInfo", ZEV_PRIVATE);
    WUBFIELDINFO local = WubFieldInfoTemplate;
    // Fills a local record first, so the caller's record changes only on success; the return is OK
    // either way.
    if (!wubGetFieldInfo(container(given), nullptr, index, nullptr, &local)) {
        logFailure("ZEV_XML::getElementInfo", "wubGetFieldInfo");
    } else if (info) {
        *info = local;
    }
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

unsigned ZEV_XML::getElement(WubCFieldContainer* given, char* name, long occurrence,
                             WubCFieldContainer** result) {
    ZEV_ENTRY("ZEV_XML::getElement", ZEV_PRIVATE);
    WubCFieldContainer* found = nullptr;
    // The only getter here that reports failure as 113; result is left untouched then.
    if (!wubGetField(container(given), name, occurrence, nullptr, nullptr, &found)) {
        logFailure("ZEV_XML::getElement", "wubGetField");
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidAgentConfigurationFile));
    }
    if (result) *result = found;
    ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::Success));
}

const char* ZEV_XML::getString(WubCFieldContainer* given, const char* name) {
    ZEV_ENTRY("ZEV_XML::getString", ZEV_PRIVATE);
    const char* text = nullptr;
    long length = 0;
    if (!wubGetString(container(given), name, &text, &length, nullptr, nullptr)) {
        logFailure("ZEV_XML::getString", "wubGetString");
        ZEV_RETURN(static_cast<const char*>(nullptr));
    }
    // Dumps only when neither the field's name nor its value mentions a password; a length that is
    // not positive dumps zero bytes.
    if (text && ZEV_TRACE_ON(TAV6_FLOW) && !holdsPassword(name, name ? std::strlen(name) : 0) &&
        !holdsPassword(text, length > 0 ? static_cast<std::size_t>(length) : 0)) {
        std::string title = std::string("Field ") + (name ? name : "") + " value follows:";
        TAV6_Dump(&zevTraceBlock_, __LINE__, text, length > 0 ? static_cast<std::size_t>(length) : 0,
                  title.c_str());
    }
    ZEV_RETURN(text);
}

long ZEV_XML::getNumeric(WubCFieldContainer* given, const char* name) {
    ZEV_ENTRY("ZEV_XML::getNumeric", ZEV_PRIVATE);
    unsigned long value = 0;
    // Read as unsigned and then cast; a failure reads as 0, the same as a real 0.
    if (!wubGetULong(container(given), name, &value, nullptr, nullptr)) {
        logFailure("ZEV_XML::getNumeric", "wubGetULong");
        ZEV_RETURN(0L);
    }
    ZEV_RETURN(static_cast<long>(value));
}

const char* ZEV_XML::getErrorMessage(WUBERROR* error) {
    *error = WubErrorTemplate;
    wubGetLastError(error);
    return error->message[0].text;
}
