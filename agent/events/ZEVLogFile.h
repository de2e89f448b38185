// One monitored log file of an application server: the log-file collector's thread scans it
// whenever its interval has run out, reads what was appended since the previous scan,
// assembles the lines into records, parses each record into a ZEVLogEventSample and files
// it (pushed as a row of the log-events table and kept in a bounded history).
//
// Tailing loses and repeats nothing: the first scan of a file that opened at once starts at
// its end (what is already there is old news); a file that could not be opened at first is
// read from its start once it appears. After that a scan starts where the previous one
// ended, unless the file is another one (device or inode changed), shorter than that point,
// or no longer holds the bytes that stood just before it (truncated and regrown in place):
// then it is read from its start. A last line without its line end is left for the next
// scan. Lines are capped at MaxLineLength bytes; the rest of a longer line is skipped. A
// record keeps at most MaxRecordLength bytes of text; the rest is counted, dropped and
// traced once per record. Buffers that a long line or record grew are returned after the
// scan.
//
// Only a regular file is read: the file is opened without blocking and checked on the open
// descriptor; anything else (a device, a FIFO, a directory) is refused like a file that
// cannot be opened, and tried again at the next scan.
//
// A scan given a stop request looks at it between lines and ends early when it is set; the
// record it was assembling is read again, whole, by the next scan.
//
// Ownership: the file owns its buffers and its events (ZEVEventQueue). The server is an
// opaque pointer handed to every push; the file never dereferences it.
//
// Locking: construction registers the file with the log-file collector (or keeps it
// waiting until a collector exists); destruction first leaves the collector, which waits
// for a running pass, and only then frees anything. read, processLine and parseDate run on
// the collector's thread only. The samples lock guards the history and the pending queue:
// readers call getSamplesLock (0 = held; otherwise neither iterate nor release),
// getSampleIterator, delete the iterator, releaseSamplesLock.
//
// Return codes: read and open answer 0, or 42 when the file cannot be opened or measured
// (reported once per failure streak as message 30).
#pragma once

#include "agent/events/ZEVLogEventSample.h"
#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVEventQueue.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <sys/types.h>

class ZEVApplicationServer;

class ZEVLogFile : public ZEVCollectable {
public:
    static constexpr int MaxLineLength = 1 << 20;
    // Bytes kept from just before the read offset to recognise a file regrown in place.
    static constexpr int TailSize = 64;
    static constexpr std::size_t MaxRecordLength = 64 * 1024;

    ZEVLogFile(const char* fileName, const int scanInterval, const int retainedEvents,
               const ZEVApplicationServer* server);
    ~ZEVLogFile() override;
    ZEVLogFile(const ZEVLogFile&) = delete;
    ZEVLogFile& operator=(const ZEVLogFile&) = delete;

    RWClassID isA() const override { return 32651; }

    ZEVReturnCode read() { return read(nullptr); }
    // One scan that ends early once *stopRequest is not 0 (the collector's shut-down).
    ZEVReturnCode read(const std::atomic<int>* stopRequest);
    ZEVReturnCode open();
    ZEVReturnCode close();
    // Parses one record and files its event; a record that does not parse is dropped.
    void processLine(const char* record);
    // Numbers not found in the date stay 0.
    void parseDate(const char* date, unsigned* year, unsigned* month, unsigned* day);
    ZEVReturnCode insertSample(ZEVLogEventSample* sample);
    ZEVReturnCode releasePendingSamples();

    // Normalises the name in place (backslashes become '/', the first '!' goes) and
    // returns its text; null for a null argument.
    static const char* getOSFileName(RWCString* name);
    int isNamed(const char* name) const;
    // 1 while the last open of the file succeeded.
    int successful() const { return lastOpenSucceeded.load(std::memory_order_acquire); }
    // 1 once a scan has tried to open the file: before that, successful() tells nothing.
    int openTried() const { return openAttempted.load(std::memory_order_acquire); }

    RWSlistCollectablesIterator* getSampleIterator() { return queue.getSampleIterator(); }
    int getSamplesLock() { return queue.getSamplesLock(); }
    void releaseSamplesLock() { queue.releaseSamplesLock(); }

    const char* getFileName() const { return fileName.data(); }
    const ZEVApplicationServer* getServer() const { return server; }
    void setTimer(int seconds) { elapsed = seconds; }
    // Counts the seconds into the elapsed time (when not 0) and answers the seconds left
    // until the next scan (0 or less: due).
    int wakeupTime(int seconds);

    int historyEntries() { return queue.historyEntries(); }
    int pendingEntries() { return queue.pendingEntries(); }

private:
    enum LineStatus { LineComplete, LinePartial, LineEnd };

    static ZEVReturnCode push(const RWCollectable* event, void* self);
    // Message 30 for the failed call on this file; the failure counts as reported.
    // The reason defaults to the system's error text.
    void reportFailure(const char* call, int line, const char* reason = nullptr);
    // The offset the scan starts at, from what open found.
    off_t startOffset();
    void scan(const std::atomic<int>* stopRequest);
    LineStatus readLine(std::size_t* length, off_t* consumed);
    void appendToRecord(const char* text, std::size_t length);
    void rememberTail();
    int sameTail();
    void releaseBuffers();
    // Returns the buffers that grew beyond their first size.
    void trimBuffers();

    RWCString fileName;
    FILE* stream;
    off_t readOffset;
    int scanInterval;
    char* lineBuffer;
    std::size_t lineBufferSize;
    char* recordBuffer;
    std::size_t recordBufferSize;
    std::size_t recordLength;
    // Bytes of the current record beyond MaxRecordLength.
    unsigned long long recordDropped;
    RWCString dateFormat;
    RWCString scanFormat;
    char dateSeparator;
    off_t fileSize;
    int openFailureReported;
    std::atomic<int> lastOpenSucceeded;
    std::atomic<int> openAttempted;
    // Whether a scan has positioned the file yet, and whether an open failed before that.
    int scanned;
    int missedFirstOpen;
    // Identity of the file at the last open.
    int haveIdentity;
    dev_t lastDevice;
    ino_t lastInode;
    dev_t openDevice;
    ino_t openInode;
    char tail[TailSize];
    int tailLength;
    const ZEVApplicationServer* server;
    ZEVEventQueue queue;
    int elapsed;
};
