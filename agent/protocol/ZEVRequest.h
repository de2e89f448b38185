// The base of every request record of the collector session (data type 1): the PING with which
// a data collector introduces itself, the polls and control requests the agent sends, and the
// responses either side answers with. The record header carries the request type (32 bits)
// after the encoding and data type; the fields follow as for every record.
//
// Every request carries key 13, its correlator id, taken from the process-wide counter when
// the object is built (never 0: 4294967295 is followed by 1). The timeout (key 1365) is kept
// but never sent.
//
// Decoding stores each received field through saveNumericData / saveStringData. A received
// numeric value that its member would hold as 0 (0 itself, or a 32-bit member's value whose
// low 32 bits are 0), and a key 13 of 0, count as missing: the class's own value stays, just
// as when the key is not in the record, so a decoded record encodes and decodes alike.
//
// A request class describes its own keys once, in a table of KeySpec rows (key and how the
// member is held); this base walks that table for the key lists, for storing and reading the
// fields, for copies and clones. Numeric keys are sent in table order after key 13, string
// keys in table order after them; a numeric 0 and an empty text are left out.
//
// A request object belongs to the thread that built or decoded it; only the counter is shared.
#pragma once

#include "agent/records/ZEVTransportableData.h"
#include "platform/rw/RWCString.h"

#include <atomic>
#include <vector>

class ZEVBuffer;

class ZEVRequest : public ZEVTransportableData {
public:
    // The request type on the wire; a received value may be any 32-bit number.
    enum _RequestType : int {
        Undefined = 0,
        Ping = 1,
        Poll = 2,
        InitiateCollection = 3,
        StopCollection = 4,
        Response = 5,
        KillThread = 6,
        DumpJVM = 7,
        CollectWorkload = 8,
        StartTrace = 9,
        StopTrace = 10,
        SetExceptionWorkload = 11,
        WADetailedTrace = 12,
        HeapCollection = 13,
        CollectGCData = 15,
        SetInflightThreshold = 18,
        SetCapturePercent = 19,
        MonitorCollection = 20,
        RefreshInstrumentation = 21
    };

    // How a class holds one of its keys. Int32 and UInt32 members keep the low 32 bits of what
    // they are given and read back widened with and without sign; OkFlag is the response's
    // flag, 2 (OK) or 1 on the wire. Listed keys without a member are sent as 0 (so never) and
    // ignored on receipt; an UnsentText is stored and read but not in the string key list.
    enum _KeyWidth { Memberless, Int64, Int32, UInt32, OkFlag, Text, UnsentText };
    struct KeySpec {
        int key;
        _KeyWidth width;
    };
    // A request class, described once.
    struct Layout {
        _RequestType type;
        const KeySpec* keys;
        int keyCount;
        // A new object of the class as the incoming-record dispatch builds it (null when the
        // memory manager has none); clone starts from it.
        ZEVRequest* (*create)();
    };

    static const RWClassID ClassId = 32755;
    static const int CorrelatorIdKey = 13;
    static const int TimeoutKey = 1365;

    // The next correlator id to hand out; starts at 1.
    static std::atomic<unsigned> NextCorrelatorId;

    explicit ZEVRequest(int timeout);
    // Takes a new correlator id, then copies everything of the other, its id included.
    ZEVRequest(const ZEVRequest& other);
    // Copies the record part, the correlator id, the timeout and the members; both sides must
    // be of the same class.
    ZEVRequest& operator=(const ZEVRequest& other);
    ~ZEVRequest() override;

    RWClassID isA() const override { return ClassId; }

    int getNumNumericKeys() const override;
    int getNumStringKeys() const override;
    void numericKeys(int* keys) const override;
    void stringKeys(int* keys) const override;
    // The record header, then the request type as 32 bits.
    void streamID(ZEVBuffer& buffer) const override;
    _DataType getDataType() const override { return Request; }
    void saveNumericData(int key, long long value) override;
    long long getNumericData(int key) const override;
    void saveStringData(int key, const char* text) override;
    RWCString getStringData(int key) const override;
    // A new object of the same class and contents, or null.
    ZEVTransportableData* clone() const override;

    virtual _RequestType getRequestType() const { return layout->type; }
    virtual void setTimeout(int value) { timeout = value; }

    unsigned getCorrelatorId() const { return correlatorId; }
    void setCorrelatorId(unsigned id) { correlatorId = id; }

    // The incoming-record dispatch: reads the request type and builds an object of the class
    // registered for it, or answers null with the trace line "Undefined RequestType received".
    static ZEVRequest* buildFromBuffer(ZEVBuffer& buffer);
    // Takes the next correlator id; skips 0 when the counter wraps.
    static unsigned takeCorrelatorId();

protected:
    // For the classes: timeout 0, the next correlator id, every member 0 or empty.
    explicit ZEVRequest(const Layout& classLayout);

    // Member access by key, for the classes' constructors and accessors. A key the class
    // does not hold is ignored (set) or reads 0 / empty (get).
    void setMember(int key, long long value);
    long long member(int key) const;
    void setText(int key, const char* text);
    const RWCString& text(int key) const;

private:
    // The row of the key among the class's keys, or -1.
    int find(int key) const;

    const Layout* layout;
    unsigned correlatorId;
    int timeout;
    std::vector<long long> numbers;
    std::vector<RWCString> texts;
};
