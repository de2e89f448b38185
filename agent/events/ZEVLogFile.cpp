/*
 * Follows one application server log file across scans. Each read opens the file without blocking
 * and chooses where to resume from the file's device and inode, its size and the bytes saved just
 * before the last offset, then reads complete lines from there. A line starting with '[' begins a
 * record, later lines are appended to it, and a line starting with '*' closes it. Each finished
 * record is parsed into a ZEVLogEventSample and handed to the queue, whose push callback forwards
 * it with the owning server. The line and record buffers grow on demand and are shrunk back after
 * every read; the constructor enrols the file with the collector, and the destructor withdraws it
 * before closing and freeing anything.
 */
#include "agent/events/ZEVLogFile.h"

#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVCLGFI");

namespace {

// Starting sizes of the two buffers; trimBuffers returns either buffer to its starting size after
// a read in which it grew.
const std::size_t InitialLineBufferSize = 1024;
const std::size_t InitialRecordBufferSize = 2048;

// The widths the parsed values are cut to.
const std::size_t ThreadIdWidth = 8;
// The two record forms allow different component widths; the other widths apply to both forms.
const std::size_t FixedComponentWidth = 13;
const std::size_t KeyedComponentWidth = 99;
const std::size_t MsgIdWidth = 9;
const std::size_t MessageWidth = 256;
const std::size_t RestWidth = 1024;

// Which of the three numbers of a date is the year, the month and the day, by the first and
// last letters of the configured date format.
struct DateOrder {
    char first;
    char last;
    // Indexes from 0 to 2 into the numbers in the order the date shows them: {'d', 'y', 2, 1, 0}
    // reads 25.12.09 as day 25, month 12, year 9.
    int yearAt;
    int monthAt;
    int dayAt;
};
// parseDate picks the row whose first and last letters match the lowered format, so "dd/mm/yy"
// picks {'d', 'y'}; a format that matches no row leaves every part of the date at 0.
const DateOrder DateOrders[] = {
    {'y', 'd', 0, 1, 2}, {'y', 'm', 0, 2, 1}, {'m', 'd', 1, 0, 2},
    {'m', 'y', 2, 0, 1}, {'d', 'm', 1, 2, 0}, {'d', 'y', 2, 1, 0},
};
// Without a date format: dates with '/' are month/day/year, any other year.month.day.
const DateOrder SlashOrder = {'m', 'y', 2, 0, 1};
// Under DotOrder, 09.12.25 reads as year 9, month 12, day 25.
const DateOrder DotOrder = {'y', 'd', 0, 1, 2};

// The byte is cast to unsigned char first, so a byte above 127 never reaches isspace as a negative
// value.
bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A read position in a text, with the conversions of the record grammar. Every value is
// a piece of the text (pointer and length), so nothing is copied into fixed buffers.
struct Cursor {
    // run, chars and literal leave p where it was when they answer false; word and number may
    // already have passed white space, and number also a sign.
    const char* p;
    const char* end;

    void skipWhite() {
        while (p < end && isWhite(*p))
            ++p;
    }
    bool literal(char c) {
        if (p < end && *p == c) {
            ++p;
            return true;
        }
        return false;
    }
    // A word after white space: at most `width` bytes when width is not 0.
    bool word(std::size_t width, RWCString* out) {
        skipWhite();
        const char* start = p;
        // With a width, the word stops after that many bytes even inside a longer word, and the
        // remainder is what the next read sees: word(1) on "Err" takes "E" and leaves "rr".
        while (p < end && !isWhite(*p) && (width == 0 || static_cast<std::size_t>(p - start) < width))
            ++p;
        if (p == start)
            return false;
        if (out)
            *out = RWCString(start, static_cast<std::size_t>(p - start));
        return true;
    }
    // One or more bytes that satisfy the test, cut to `width` (0: uncut) when stored.
    template <class Test>
    bool run(Test test, std::size_t width, RWCString* out) {
        // Unlike word, run consumes every matching byte and cuts only what it stores: 12 matching
        // bytes with width 9 store 9 and leave p after all 12.
        const char* start = p;
        while (p < end && test(*p))
            ++p;
        if (p == start)
            return false;
        std::size_t n = static_cast<std::size_t>(p - start);
        if (out)
            *out = RWCString(start, width && n > width ? width : n);
        return true;
    }
    // One to `width` bytes of whatever they are.
    bool chars(std::size_t width, RWCString* out) {
        // Takes whatever is left, white space and line ends included, up to width: with 5 bytes
        // left and a width of 256 it takes all 5.
        if (p >= end)
            return false;
        std::size_t n = static_cast<std::size_t>(end - p);
        if (n > width)
            n = width;
        if (out)
            *out = RWCString(p, n);
        p += n;
        return true;
    }
    // An unsigned decimal number after white space; a sign is taken as a number's is.
    bool number(unsigned* out) {
        skipWhite();
        bool negative = false;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
        const char* start = p;
        unsigned long long value = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            // Digits past the point where one more could overflow are still consumed but no longer
            // change the value, which is clamped to UINT_MAX afterwards.
            if (value < ULLONG_MAX / 10)
                value = value * 10 + static_cast<unsigned>(*p - '0');
            ++p;
        }
        if (p == start)
            return false;
        // A minus sign negates in unsigned arithmetic, so "-1" gives UINT_MAX; a bare sign with no
        // digits after it answers false.
        unsigned v = value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
        *out = negative ? 0u - v : v;
        return true;
    }
    // Up to `count` numbers, separated by `separator` (white space stands for any amount
    // of it); stops at the first that is not there.
    int numbers(char separator, int count, unsigned* out) {
        // Each number after the first needs its separator right before it: with '/', "12/25/09"
        // fills three entries and "12-25" fills one. Entries that are not filled keep what the
        // caller put there.
        int got = 0;
        while (got < count) {
            if (got > 0) {
                if (isWhite(separator))
                    skipWhite();
                else if (!literal(separator))
                    break;
            }
            if (!number(&out[got]))
                break;
            ++got;
        }
        return got;
    }
};

// The char pointer form measures the text with strlen; the RWCString form uses the string's stored
// length.
Cursor cursorOf(const char* text) { return Cursor{text, text + std::strlen(text)}; }
Cursor cursorOf(const RWCString& text) { return Cursor{text.data(), text.data() + text.length()}; }

bool contains(const RWCString& text, const char* pattern) { return text.index(pattern) != RW_NPOS; }

}  // namespace

// The queue gets this file as the argument of its push callback, so each sample it releases goes
// out with this file's server.
ZEVLogFile::ZEVLogFile(const char* name, const int interval, const int retained,
                       const ZEVApplicationServer* owner)
    : fileName(name ? name : ""),
      stream(nullptr),
      readOffset(0),
      scanInterval(interval),
      lineBuffer(nullptr),
      lineBufferSize(InitialLineBufferSize),
      recordBuffer(nullptr),
      recordBufferSize(InitialRecordBufferSize),
      recordLength(0),
      recordDropped(0),
      dateSeparator(0),
      fileSize(0),
      openFailureReported(0),
      lastOpenSucceeded(0),
      openAttempted(0),
      scanned(0),
      missedFirstOpen(0),
      haveIdentity(0),
      lastDevice(0),
      lastInode(0),
      openDevice(0),
      openInode(0),
      tailLength(0),
      server(owner),
      queue(retained, &ZEVLogFile::push, this),
      elapsed(0) {
    ZEV_ENTRY("ZEVLogFile::ZEVLogFile", ZEV_PUBLIC);
    // The configured name is normalised the same way isNamed normalises a name it is asked about,
    // so the two can compare equal.
    getOSFileName(&fileName);
    dateFormat = ZEVLogFileAgentLink::getLogScanDateFormat();
    // Lowered so that its first and last letters can match the lowercase DateOrders rows.
    dateFormat.toLower();
    if (!dateFormat.isNull() && dateFormat.length() < 3) {
        // No third character to separate the numbers: the default rules apply.
        ZEV_TRACE_ALWAYS("Date format <%s> is shorter than 3 characters and is ignored", dateFormat.data());
        dateFormat = "";
    }
    if (!dateFormat.isNull()) {
        // The third character is the separator: "mm/dd/yy" gives '/' and the scanFormat
        // "%u/%u/%u".
        dateSeparator = dateFormat.data()[2];
        scanFormat = "%u";
        scanFormat += dateSeparator;
        scanFormat += "%u";
        scanFormat += dateSeparator;
        scanFormat += "%u";
    }
    ZEV_TRACE_FLOW("File name <%s>", fileName.data());
    ZEV_TRACE_FLOW("Date format <%s>", dateFormat.data());
    ZEV_TRACE_FLOW("Scan Date format <%s>", scanFormat.data());
    // Due at the first pass after registration.
    setTimer(scanInterval);
    // Enrolled last, once every field that a collector pass reads has been set.
    ZEVLogFileCollector::enrol(this);
}

ZEVLogFile::~ZEVLogFile() {
    ZEV_ENTRY("ZEVLogFile::~ZEVLogFile", ZEV_PUBLIC);
    // Leaving the collector waits for a pass that may be scanning this file.
    ZEVLogFileCollector::withdraw(this);
    // The stream is closed and the buffers freed only after withdrawal, so no pass can still be
    // using them.
    close();
    releaseBuffers();
}

void ZEVLogFile::trimBuffers() {
    // Only buffers grown past their starting size are freed. Their sizes go back to the starting
    // size, so the next allocation and the sized delete agree. Buffers still at their starting
    // size are kept for the next read.
    if (lineBuffer && lineBufferSize > InitialLineBufferSize) {
        ZEVMemoryManager::operator delete(lineBuffer, lineBufferSize);
        lineBuffer = nullptr;
        lineBufferSize = InitialLineBufferSize;
    }
    if (recordBuffer && recordBufferSize > InitialRecordBufferSize) {
        ZEVMemoryManager::operator delete(recordBuffer, recordBufferSize);
        recordBuffer = nullptr;
        recordBufferSize = InitialRecordBufferSize;
    }
}

void ZEVLogFile::releaseBuffers() {
    // Each buffer is freed with whatever size it has reached.
    if (lineBuffer)
        ZEVMemoryManager::operator delete(lineBuffer, lineBufferSize);
    if (recordBuffer)
        ZEVMemoryManager::operator delete(recordBuffer, recordBufferSize);
    lineBuffer = nullptr;
    recordBuffer = nullptr;
}

const char* ZEVLogFile::getOSFileName(RWCString* name) {
    if (!name)
        return nullptr;
    // Every backslash becomes '/', and only the first '!' is removed: a\b!c!d becomes a/bc!d. The
    // answer is the normalised text, or null for a null argument.
    std::string text(name->data(), name->length());
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::size_t bang = text.find('!');
    if (bang != std::string::npos)
        text.erase(bang, 1);
    *name = RWCString(text);
    return name->data();
}

int ZEVLogFile::isNamed(const char* name) const {
    if (!name)
        return 0;
    RWCString other(name);
    getOSFileName(&other);
    return other == fileName ? 1 : 0;
}

int ZEVLogFile::wakeupTime(int seconds) {
    // Only this method adds to elapsed: with an interval of 60, reporting 15 seconds twice answers
    // 45, then 30.
    if (seconds != 0)
        elapsed += seconds;
    return scanInterval - elapsed;
}

// Static so that it can serve as the queue's callback; self is the ZEVLogFile that the constructor
// handed to the queue.
ZEVReturnCode ZEVLogFile::push(const RWCollectable* event, void* self) {
    ZEVLogFile* file = static_cast<ZEVLogFile*>(self);
    return ZEVLogFileAgentLink::push(*static_cast<const ZEVLogEventSample*>(event), file->server);
}

ZEVReturnCode ZEVLogFile::insertSample(ZEVLogEventSample* sample) { return queue.insertSample(sample); }

ZEVReturnCode ZEVLogFile::releasePendingSamples() { return queue.releasePendingSamples(); }

// Sets openFailureReported, which makes open skip its own failure report until a successful open
// clears the flag. A given reason replaces the system's error text.
void ZEVLogFile::reportFailure(const char* call, int line, const char* reason) {
    // The error text first: the log may change errno.
    RWCString error;
    if (reason)
        error = reason;
    else
        ZEVGetLastError(&error);
    RWCString what(call);
    what += fileName;
    // Without an agent environment nothing is logged, but both flags are still set.
    if (ZEVAgentEnvironment* env = ZEVAgentEnvironment::getEnvironment())
        env->getLog()->LogMessage(__FILE__, "ZEVLogFile::open", line, 30, what.data(), error.data());
    openFailureReported = 1;
    lastOpenSucceeded.store(0, std::memory_order_release);
}

// Answers UnableOpenRequestedFile when no stream can be had or the opened file's status cannot be
// read; otherwise it answers a default return code.
ZEVReturnCode ZEVLogFile::open() {
    ZEV_ENTRY("ZEVLogFile::open", ZEV_PRIVATE);
    const ZEVReturnCode failed(ZEVReturnCode::UnableOpenRequestedFile);
    // Without blocking: a FIFO with no writer must not hold the collector's thread.
    int descriptor = ::open(fileName.data(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat status;
    const char* refusal = nullptr;
    // The test runs on the descriptor, so the file that is checked is the file that gets read.
    if (descriptor >= 0 && fstat(descriptor, &status) == 0 && !S_ISREG(status.st_mode)) {
        // A device never ends and a FIFO blocks: only a regular file is read.
        refusal = "not a regular file";
        ::close(descriptor);
        descriptor = -1;
    }
    // On success the stream takes the descriptor, and close releases both through fclose; on
    // failure the descriptor is closed below.
    if (descriptor >= 0)
        stream = fdopen(descriptor, "r");
    if (!stream) {
        if (descriptor >= 0)
            ::close(descriptor);
        // A failure before any scan marks the file as one that appeared late, so startOffset later
        // reads it from offset 0 instead of from its size.
        if (!scanned)
            missedFirstOpen = 1;
        if (!openFailureReported)
            reportFailure("fopen ", __LINE__, refusal);
        lastOpenSucceeded.store(0, std::memory_order_release);
        ZEV_RETURN(failed);
    }
    // Cleared here, so the next failure is reported again.
    openFailureReported = 0;
    if (fstat(fileno(stream), &status) != 0) {
        reportFailure("stat ", __LINE__);
        close();
        ZEV_RETURN(failed);
    }
    // Size, device and inode of the opened file, which startOffset reads to decide where the scan
    // begins.
    fileSize = status.st_size;
    openDevice = status.st_dev;
    openInode = status.st_ino;
    lastOpenSucceeded.store(1, std::memory_order_release);
    ZEV_RETURN(ZEVReturnCode());
}

ZEVReturnCode ZEVLogFile::close() {
    if (stream) {
        std::fclose(stream);
        stream = nullptr;
    }
    return ZEVReturnCode();
}

// The answer is the open's result. When the open fails, nothing is scanned, but the buffers are
// still trimmed and the timer set.
ZEVReturnCode ZEVLogFile::read(const std::atomic<int>* stopRequest) {
    ZEV_ENTRY("ZEVLogFile::read", ZEV_PUBLIC);
    ZEV_TRACE_FLOW("Scanning <%s>", fileName.data());
    // Waiting events go out before anything newer.
    releasePendingSamples();
    ZEVReturnCode rc = open();
    // Stored after the open's outcome, so one who sees it tried sees that outcome.
    openAttempted.store(1, std::memory_order_release);
    if (rc.OK()) {
        scan(stopRequest);
        close();
    }
    // Runs after every read, failed ones too, so a buffer grown by a long line or record is not
    // kept until the next scan.
    trimBuffers();
    setTimer(0);
    ZEV_RETURN(rc);
}

int ZEVLogFile::sameTail() {
    // With nothing saved (no earlier scan, an offset of 0 or a short read) the file counts as
    // unchanged.
    if (tailLength == 0)
        return 1;
    char now[TailSize];
    // Any failure to seek or to read every saved byte counts as a change, so the file is read from
    // its start; scan repositions the stream afterwards.
    if (fseeko(stream, readOffset - tailLength, SEEK_SET) != 0)
        return 0;
    if (std::fread(now, 1, static_cast<std::size_t>(tailLength), stream) != static_cast<std::size_t>(tailLength))
        return 0;
    return std::memcmp(now, tail, static_cast<std::size_t>(tailLength)) == 0;
}

void ZEVLogFile::rememberTail() {
    tailLength = 0;
    // Saves the TailSize bytes that end at the offset, or all of them when the offset is smaller:
    // at offset 10, the ten bytes from 0 are saved.
    off_t keep = readOffset < TailSize ? readOffset : TailSize;
    if (keep <= 0 || fseeko(stream, readOffset - keep, SEEK_SET) != 0)
        return;
    // A short read leaves tailLength at 0, which sameTail treats as unchanged.
    if (std::fread(tail, 1, static_cast<std::size_t>(keep), stream) == static_cast<std::size_t>(keep))
        tailLength = static_cast<int>(keep);
}

off_t ZEVLogFile::startOffset() {
    ZEV_ENTRY("ZEVLogFile::startOffset", ZEV_PRIVATE);
    off_t start;
    if (!scanned) {
        // What a file holds when monitoring begins is old news; a file that appears only
        // later is new from its first record.
        start = missedFirstOpen ? 0 : fileSize;
    } else if (!haveIdentity || openDevice != lastDevice || openInode != lastInode) {
        // A different device or inode means the name now leads to a different file, as after a
        // file was renamed away and a new one created.
        ZEV_TRACE_FLOW("<%s> is another file now: read from its start", fileName.data());
        start = 0;
    } else if (fileSize < readOffset) {
        // The size test comes before sameTail, which has to seek and read.
        ZEV_TRACE_FLOW("<%s> is shorter than the read offset: read from its start", fileName.data());
        start = 0;
    } else if (!sameTail()) {
        ZEV_TRACE_FLOW("<%s> was rewritten before the read offset: read from its start", fileName.data());
        start = 0;
    } else {
        start = readOffset;
    }
    // The identity is recorded on every call, so the next scan compares against this open.
    scanned = 1;
    haveIdentity = 1;
    lastDevice = openDevice;
    lastInode = openInode;
    ZEV_RETURN(start);
}

ZEVLogFile::LineStatus ZEVLogFile::readLine(std::size_t* length, off_t* consumed) {
    ZEV_ENTRY("ZEVLogFile::readLine", ZEV_MINOR);
    // Allocated lazily because trimBuffers may have freed it. A failed allocation answers LineEnd,
    // which stops the scan without moving the offset.
    if (!lineBuffer) {
        lineBuffer = static_cast<char*>(ZEVMemoryManager::operator new(lineBufferSize));
        if (!lineBuffer)
            ZEV_RETURN(LineEnd);
    }
    std::size_t n = 0;
    off_t skipped = 0;
    int c;
    while ((c = getc_unlocked(stream)) != EOF) {
        // Doubles the buffer, but never past MaxLineLength + 1, so the longest kept line still has
        // room for its NUL: at size 1024 the buffer grows to 2048 when n reaches 1023.
        if (n + 1 >= lineBufferSize && n < static_cast<std::size_t>(MaxLineLength)) {
            std::size_t bigger = lineBufferSize * 2;
            if (bigger > static_cast<std::size_t>(MaxLineLength) + 1)
                bigger = static_cast<std::size_t>(MaxLineLength) + 1;
            char* grown = static_cast<char*>(ZEVMemoryManager::operator new(bigger));
            if (!grown)
                ZEV_RETURN(LineEnd);
            std::memcpy(grown, lineBuffer, n);
            ZEVMemoryManager::operator delete(lineBuffer, lineBufferSize);
            lineBuffer = grown;
            lineBufferSize = bigger;
        }
        // Bytes past MaxLineLength are counted but not stored, so the line still ends at its
        // newline and consumed still covers the whole line in the file.
        if (n < static_cast<std::size_t>(MaxLineLength))
            lineBuffer[n++] = static_cast<char>(c);
        else
            ++skipped;
        if (c == '\n')
            break;
    }
    lineBuffer[n] = 0;
    *length = n;
    *consumed = static_cast<off_t>(n) + skipped;
    // At end of file, no bytes answers LineEnd and bytes without a newline answer LinePartial; in
    // both cases scan stops before counting those bytes.
    if (c == EOF)
        ZEV_RETURN(n + static_cast<std::size_t>(skipped) == 0 ? LineEnd : LinePartial);
    if (skipped > 0) {
        // Keep the line end, so the record reads as the line would.
        lineBuffer[n - 1] = '\n';
        ZEV_TRACE_ALWAYS("<%s> Line longer than %i bytes: %lli bytes skipped", fileName.data(),
                         MaxLineLength, static_cast<long long>(skipped));
    }
    ZEV_RETURN(LineComplete);
}

void ZEVLogFile::appendToRecord(const char* text, std::size_t length) {
    // Bytes beyond MaxRecordLength are cut and counted in recordDropped: with room for 100 and a
    // 150-byte line, 100 are kept and 50 counted.
    std::size_t room = MaxRecordLength - recordLength;
    if (length > room) {
        recordDropped += length - room;
        length = room;
    }
    std::size_t need = recordLength + length + 1;
    if (!recordBuffer || need > recordBufferSize) {
        // Grows geometrically, so a long multi-line record costs linear copying.
        std::size_t bigger = recordBuffer ? recordBufferSize : InitialRecordBufferSize;
        while (bigger < need)
            bigger *= 2;
        char* grown = static_cast<char*>(ZEVMemoryManager::operator new(bigger));
        // When the allocation fails, the text is not appended and the record keeps what it already
        // had.
        if (!grown)
            return;
        if (recordBuffer) {
            std::memcpy(grown, recordBuffer, recordLength);
            ZEVMemoryManager::operator delete(recordBuffer, recordBufferSize);
        }
        recordBuffer = grown;
        recordBufferSize = bigger;
    }
    std::memcpy(recordBuffer + recordLength, text, length);
    recordLength += length;
    // Kept NUL-terminated because processLine reads the record as a C string.
    recordBuffer[recordLength] = 0;
}

void ZEVLogFile::scan(const std::atomic<int>* stopRequest) {
    ZEV_ENTRY("ZEVLogFile::scan", ZEV_PRIVATE);
    // position follows the end of the last complete line handled, and it becomes readOffset when
    // the scan ends.
    off_t position = startOffset();
    if (fseeko(stream, position, SEEK_SET) != 0) {
        ZEV_TRACE_ERROR("<%s> cannot be positioned at %lli", fileName.data(), static_cast<long long>(position));
        return;
    }
    bool started = false;
    off_t recordStart = position;
    // The record is processed only when one was started. recordDropped is reset with each record,
    // so its trace counts that record alone.
    auto finishRecord = [&] {
        if (started && recordDropped > 0)
            ZEV_TRACE_ERROR("<%s> Record longer than %zu bytes: %llu bytes dropped", fileName.data(),
                            MaxRecordLength, recordDropped);
        if (started && recordBuffer)
            processLine(recordBuffer);
        started = false;
        recordDropped = 0;
    };
    for (;;) {
        // Checked before each line, so a stop waits for at most one line's read.
        if (stopRequest && stopRequest->load(std::memory_order_acquire)) {
            // The record being assembled is read again, whole, by the next scan.
            if (started)
                position = recordStart;
            started = false;
            recordDropped = 0;
            ZEV_TRACE_FLOW("<%s> Scan stopped at offset %lli on request", fileName.data(),
                           static_cast<long long>(position));
            break;
        }
        std::size_t length = 0;
        off_t consumed = 0;
        LineStatus status = readLine(&length, &consumed);
        // A line still being written is read again, whole, by the next scan.
        if (status != LineComplete)
            break;
        ZEV_TRACE_IF(TAV6_FLOW, "<%s> Line read: %s", fileName.data(), lineBuffer);
        // A line starting with '[' finishes the previous record and starts a new one; '*' finishes
        // the current record without starting another; any other line continues a started record
        // and is ignored when none is open.
        if (lineBuffer[0] == '[') {
            finishRecord();
            // The offset of the '[' line, where the next scan resumes if a stop request interrupts
            // this record.
            recordStart = position;
            recordLength = 0;
            appendToRecord(lineBuffer, length);
            started = true;
        } else if (lineBuffer[0] == '*') {
            finishRecord();
        } else if (started) {
            appendToRecord(lineBuffer, length);
        }
        // consumed includes the bytes skipped in an over-long line, so position stays equal to the
        // file offset.
        position += consumed;
    }
    // A record still open when a line ended the loop is processed with the lines read so far;
    // after a stop request started is already false, so nothing is processed.
    finishRecord();
    readOffset = position;
    // Saved while the stream is still open, since read closes it only after the scan.
    rememberTail();
}

// All three parts are 0 unless a date order is found; numbers that cannot be read stay 0.
void ZEVLogFile::parseDate(const char* date, unsigned* year, unsigned* month, unsigned* day) {
    ZEV_ENTRY("ZEVLogFile::parseDate", ZEV_PRIVATE);
    *year = *month = *day = 0;
    if (!date)
        return;
    const DateOrder* order = nullptr;
    char separator;
    if (!dateFormat.isNull()) {
        char first = dateFormat.data()[0];
        // Only the format's first and last letters choose the order, and its third character is
        // the separator; "mm-dd-yy" reads month, day and year separated by '-'.
        char last = dateFormat.data()[dateFormat.length() - 1];
        for (const DateOrder& row : DateOrders)
            if (row.first == first && row.last == last)
                order = &row;
        separator = dateSeparator;
    } else if (std::strchr(date, '/')) {
        order = &SlashOrder;
        separator = '/';
    } else {
        order = &DotOrder;
        separator = '.';
    }
    if (order) {
        unsigned numbers[3] = {0, 0, 0};
        Cursor cursor = cursorOf(date);
        // Fewer than three numbers leave the rest at 0: under the slash order, "12/25" gives month
        // 12, day 25, year 0.
        cursor.numbers(separator, 3, numbers);
        *year = numbers[order->yearAt];
        *month = numbers[order->monthAt];
        *day = numbers[order->dayAt];
    }
    ZEV_TRACE_FLOW("Date=%s, Month=%i, Day=%i, Year=%i", date, static_cast<int>(*month),
                   static_cast<int>(*day), static_cast<int>(*year));
}

// Any record that fails a step of the grammar, or whose date and time give no valid stamp, is
// dropped and no sample is made.
void ZEVLogFile::processLine(const char* record) {
    ZEV_ENTRY("ZEVLogFile::processLine", ZEV_PRIVATE);
    if (!record)
        return;
    ZEV_TRACE_IF(TAV6_FLOW, "String to process: %s", record);
    const char* open = std::strchr(record, '[');
    const char* close = std::strchr(record, ']');
    // Only the first '[' and the first ']' are located, and they must be 21 to 39 bytes apart: in
    // "[12/25/09 13:45:07:123 EST]" they are 26 apart.
    if (!open || !close || close - open <= 20 || close - open >= 40)
        return;

    // "[date time zone] rest"
    Cursor cursor = cursorOf(record);
    RWCString date, time, zone, rest;
    if (!cursor.literal('[') || !cursor.word(0, &date))
        return;
    cursor.skipWhite();
    if (!cursor.word(0, &time))
        return;
    cursor.skipWhite();
    // The zone is everything up to ']', white space included, so a zone of several words still
    // ends at the bracket.
    if (!cursor.run([](char c) { return c != ']'; }, 0, &zone) || !cursor.literal(']'))
        return;
    cursor.skipWhite();
    // The rest of the record, line ends included, is cut to RestWidth bytes, and a record with
    // nothing after the bracket is dropped.
    if (!cursor.chars(RestWidth, &rest))
        return;

    unsigned year = 0, month = 0, day = 0;
    parseDate(date.data(), &year, &month, &day);
    ZEV_TRACE_FLOW("y=%i m=%i d=%i", static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    unsigned clock[4] = {0, 0, 0, 0};
    Cursor timeCursor = cursorOf(time);
    // The time gives hours, minutes, seconds and a fourth number used as milliseconds:
    // "13:45:07:123" gives 13, 45, 7 and 123.
    timeCursor.numbers(':', 4, clock);
    // Years count from 2000, so 9 becomes 2009. The sum is formed in 64 bits, and a year past
    // UINT_MAX leaves the stamp built from 0 for the validity test below.
    unsigned long long fullYear = static_cast<unsigned long long>(year) + 2000;
    ZEVTime stamp(0UL);
    if (fullYear <= UINT_MAX)
        stamp = ZEVTime(RWDate(day, month, static_cast<unsigned>(fullYear)), clock[0], clock[1], clock[2],
                        RWZone::local());
    if (!stamp.isValid()) {
        ZEV_TRACE_FLOW("Invalid Date/Time.  Message ignored");
        return;
    }

    RWCString threadId, component, letter, msgId, message;
    Cursor body = cursorOf(rest);
    // Only a rest that holds all five keys is read in the keyed form; any other rest is read in
    // the fixed form.
    if (contains(rest, "UOW=") && contains(rest, "source=") && contains(rest, "org=") &&
        contains(rest, "prod=") && contains(rest, "component=")) {
        // Keyed form: thread id, severity word, unit of work, up to '=', the source (its
        // part after the last '.' is the component), the rest of the header line, then the
        // message line.
        auto notLineEnd = [](char c) { return c != '\n'; };
        body.word(0, &threadId);
        // The severity is a whole word here; setSeverity uses only its first letter.
        body.word(0, &letter);
        body.word(0, nullptr);
        while (body.literal('=')) {
        }
        body.run([](char c) { return c != '='; }, 0, nullptr);
        RWCString source;
        // The part after the last '.' of this word becomes the component: a word ending in
        // "ws.webcontainer" gives "webcontainer", and a word with no '.' is kept whole.
        body.word(0, &source);
        std::size_t dot = source.last('.');
        component = dot == RW_NPOS ? source : RWCString(source.data() + dot + 1, source.length() - dot - 1);
        while (body.literal('\n')) {
        }
        // Skips the rest of the header line and the line ends after it, so the message comes from
        // the next line only.
        body.run(notLineEnd, 0, nullptr);
        while (body.literal('\n')) {
        }
        RWCString line;
        body.run(notLineEnd, 0, &line);
        Cursor lineCursor = cursorOf(line);
        while (lineCursor.literal(' ') || lineCursor.literal('\t')) {
        }
        const char* lineStart = lineCursor.p;
        // An id is a run of bytes that are neither lowercase letters nor ':', followed by ':':
        // "SRVE0242I: Initialized" splits into "SRVE0242I" and "Initialized".
        bool split = lineCursor.run([](char c) { return !(c >= 'a' && c <= 'z') && c != ':'; }, MsgIdWidth, &msgId) &&
                     lineCursor.literal(':');
        if (split) {
            lineCursor.skipWhite();
            split = lineCursor.chars(MessageWidth, &message);
        }
        // Without that split the id is empty, and the message is the whole line from its first
        // non-blank byte, cut to MessageWidth.
        if (!split) {
            msgId = "";
            std::size_t n = static_cast<std::size_t>(lineCursor.end - lineStart);
            message = RWCString(lineStart, n > MessageWidth ? MessageWidth : n);
        }
        // Cut only after parsing, because the keyed form reads these words uncut.
        if (threadId.length() > ThreadIdWidth)
            threadId = RWCString(threadId.data(), ThreadIdWidth);
        if (component.length() > KeyedComponentWidth)
            component = RWCString(component.data(), KeyedComponentWidth);
    } else {
        // Fixed form: thread id, component, severity letter, then the message id and ':'
        // when there is one, and the message.
        if (!body.word(ThreadIdWidth, &threadId))
            return;
        body.skipWhite();
        if (!body.word(FixedComponentWidth, &component))
            return;
        body.skipWhite();
        // The severity here is a single byte.
        if (!body.word(1, &letter))
            return;
        body.skipWhite();
        // A copy of the cursor just after the letter and its white space, so the message can be
        // read from there when the record has no id.
        Cursor afterLetter = body;
        // An id is a run of capitals, digits and commas, stored cut to MsgIdWidth and followed
        // directly by ':': "SRVE0777E: text" gives the id "SRVE0777E" and the message "text".
        bool withId = body.run([](char c) { return (c >= 'A' && c <= 'Z') || c == ',' || (c >= '0' && c <= '9'); },
                               MsgIdWidth, &msgId) &&
                      body.literal(':');
        if (withId) {
            body.skipWhite();
            withId = body.chars(MessageWidth, &message);
        }
        // Without an id, the message starts right after the letter, and a record with nothing
        // there is dropped.
        if (!withId) {
            msgId = "";
            if (!afterLetter.chars(MessageWidth, &message))
                return;
        }
    }

    ZEVLogEventSample* sample = new ZEVLogEventSample;
    if (!sample)
        return;
    // The fourth number of the time becomes the stamp's milliseconds.
    sample->setTimeStamp(&stamp, static_cast<int>(clock[3]));
    sample->setThreadId(threadId.data());
    sample->setComponent(component.data());
    sample->setSeverity(letter.data());
    sample->setMsgId(msgId.data());
    sample->setMessage(message.data());
    // From here the queue that holds the sample owns it.
    insertSample(sample);
}
