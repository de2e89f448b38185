// One collector record's bytes: the sender appends the header and the fields, the receiver
// takes them out from the front. Every integer is big-endian on the wire, whatever the host.
//
// Layout of a record: encoding (16 bits), data type (16), request or sample type (32), then
// fields up to the end. A numeric field is type 1 (32), key (32), value (64); a string field
// is type 2 (32), key (32), length n (32) and n bytes.
//
// Reads never go past the end of the bytes. A read that would is cut short: it answers 0 (or
// an empty string), moves the read offset to the end, and marks the buffer overrun, so the
// record it belongs to can be refused as a whole.
#pragma once

#include "agent/runtime/ZEVCollectableString.h"
#include "platform/rw/RWCString.h"

#include <cstddef>

class ZEVSocketConnection;

class ZEVBuffer : public ZEVCollectableString {
public:
    // What stands in front of every field; 0 is the end of the bytes.
    enum _NextFieldType : int { EndOfBuffer = 0, NumericField = 1, StringField = 2 };

    // Empty, bound to the connection through which it will be sent.
    explicit ZEVBuffer(ZEVSocketConnection& connection);
    // A copy of received bytes, bound to the connection they came from.
    ZEVBuffer(ZEVSocketConnection& connection, const RWCString& bytes);
    // Empty and unbound: made only to be dumped.
    ZEVBuffer();
    ~ZEVBuffer() override = default;
    ZEVBuffer(const ZEVBuffer&) = delete;
    ZEVBuffer& operator=(const ZEVBuffer&) = delete;

    // --- writing: each appends ---
    void streamShortInt(unsigned short value);
    // The low 32 bits of the value.
    void streamInt(unsigned long value);
    void streamLong(long long value);
    void streamIntField(int key, long long value);
    // The text up to its first zero byte.
    void streamStringField(int key, const char* text);

    // --- reading: each advances past what it consumed ---
    unsigned short getNextShortIntField();
    unsigned long getNextIntField();
    long long getNextLongField();
    int getNextKey();
    // A 4-byte length and exactly that many bytes, zero bytes included.
    RWCString getNextStringField();
    // 0 at the end of the bytes, else the next 4-byte word as it stands.
    unsigned long getNextFieldType();

    // --- untraced forms, for record encoders and decoders that have found that nothing
    // records function entries (ZEVEntryTraceQuiet): the same bytes and the same reads as the
    // primitives above ---
    // Bytes of a numeric field, and of a string field of `length` bytes of text.
    static constexpr std::size_t IntFieldBytes = 16;
    static std::size_t stringFieldBytes(std::size_t length) { return 12 + length; }
    // Write one field's bytes at `at` (room for them assumed) and answer the end of them; an
    // encoder stages a record's fields so and appends them at once.
    static char* putIntField(char* at, int key, long long value);
    static char* putStringField(char* at, int key, const char* text, std::size_t length);
    // One field as the reads above take it; `text` is valid while the buffer is.
    struct Field {
        unsigned long type;
        int key;
        long long value;  // numeric fields
        const char* text;  // string fields: `length` bytes
        std::size_t length;
    };
    // Reads the next field as getNextFieldType, getNextKey and getNextLongField or
    // getNextStringField do, and leaves the buffer as they do. False at the end of the bytes,
    // at a field type of 0, and when the field is cut (the overrun mark set).
    bool nextField(Field& field);

    // Hands the buffer to its connection as one frame; an unbound buffer sends nothing and
    // answers 0.
    unsigned send();

    std::size_t getReadOffset() const { return readOffset; }
    // True once a read wanted more bytes than were left.
    bool overrun() const { return overrunSeen; }
    ZEVSocketConnection* getConnection() const { return connection; }

private:
    // The n bytes at the read offset, or null (and the overrun mark) when fewer are left.
    const unsigned char* take(std::size_t n);

    std::size_t readOffset = 0;
    ZEVSocketConnection* connection = nullptr;
    bool overrunSeen = false;
};
