// A thread's internal trace: a ring of its most recent function entry and exit records and
// a shadow call stack built from them. Everything is allocated when the table is built, so
// recording allocates nothing.
#pragma once

#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWCString.h"

enum _ZEVInternalTraceType { ZEVTraceEntry = 0, ZEVTraceExit = 1 };

class ZEVInternalTraceEntry : public ZEVMemoryManager {
public:
    ZEVInternalTraceEntry();
    ZEVInternalTraceEntry(const char* file, const char* function, _ZEVInternalTraceType type,
                          unsigned long value);
    ZEVInternalTraceEntry(const ZEVInternalTraceEntry& other) = default;
    ZEVInternalTraceEntry& operator=(const ZEVInternalTraceEntry& other) = default;
    ~ZEVInternalTraceEntry() override = default;

    // Copies the names, cut to 19 and 119 characters.
    void setName(const char* file, const char* function);
    const char* getFileName() const { return fileName; }
    const char* getFunctionName() const { return functionName; }
    _ZEVInternalTraceType getType() const { return type; }
    unsigned getValue() const { return value; }
    void print() const;

    static const int FileNameSize = 20;
    static const int FunctionNameSize = 120;

protected:
    char fileName[FileNameSize];
    char functionName[FunctionNameSize];
    _ZEVInternalTraceType type;
    unsigned value;
};

class ZEVStackTraceEntry : public ZEVInternalTraceEntry {
public:
    ZEVStackTraceEntry() : depth(0) {}
    ZEVStackTraceEntry(const char* file, const char* function, int depth);
    ZEVStackTraceEntry(const ZEVInternalTraceEntry& entry, int depth);
    ZEVStackTraceEntry(const ZEVStackTraceEntry& other) = default;
    ZEVStackTraceEntry& operator=(const ZEVStackTraceEntry& other) = default;

    // Equal when the file and function names are equal.
    int operator==(const ZEVInternalTraceEntry& other) const;
    int getDepth() const { return depth; }
    void print() const;

private:
    int depth;
};

class ZEVInternalTraceTable : public ZEVMemoryManager {
public:
    explicit ZEVInternalTraceTable(int size);
    ~ZEVInternalTraceTable() override;
    ZEVInternalTraceTable(const ZEVInternalTraceTable&) = delete;
    ZEVInternalTraceTable& operator=(const ZEVInternalTraceTable&) = delete;

    void newTraceEntry(const char* file, const char* function, _ZEVInternalTraceType type,
                       unsigned long value);
    // The ring's records, oldest first.
    void print() const;
    // The shadow stack, innermost first.
    void printStackDump() const;
    int getSourceFileAndFunctionName(RWCString& file, RWCString& function, int level) const;

    // For tests and dumps: records in the ring, oldest first (index 0), and stack depth.
    int recordCount() const;
    const ZEVInternalTraceEntry* record(int index) const;
    int stackDepth() const { return static_cast<int>(stackTop - stackStart); }
    const ZEVStackTraceEntry* stackEntry(int index) const { return stackStart + index; }

private:
    ZEVInternalTraceEntry* ringStart;
    ZEVInternalTraceEntry* ringEnd;
    ZEVInternalTraceEntry* writePosition;
    int wrapped;
    ZEVStackTraceEntry* stackStart;
    ZEVStackTraceEntry* stackEnd;
    ZEVStackTraceEntry* stackTop;
};
