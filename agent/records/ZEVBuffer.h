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
//
// A reader may bound the texts it takes (limitTexts): a longer text is read as its first
// bytes up to the bound, the rest is passed over and its bytes are counted (textBytesCut).
#pragma once

#include "agent/runtime/ZEVCollectableString.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class ZEVSocketConnection;

// The whole fields from a buffer's read offset on, found by one bounds-checked pass: the bytes
// they take, the room their texts need (each with a zero byte after it), and where the
// reading loop of nextField would leave the buffer (after a field type of 0, at the end of
// the bytes, or cut). Texts count as the buffer's text bound leaves them: textBytes holds
// what is kept, textBytesCut what is passed over.
struct ZEVBufferFieldRun {
    const unsigned char* begin;
    const unsigned char* end;
    std::size_t textBytes;
    std::size_t stopOffset;
    bool cut;
    std::size_t textLimit;
    std::size_t textBytesCut;
};

class ZEVBuffer : public ZEVCollectableString {
public:
    // What stands in front of every field; 0 is the end of the bytes.
    enum _NextFieldType : int { EndOfBuffer = 0, NumericField = 1, StringField = 2 };

    // Empty, bound to the connection through which it will be sent.
    explicit ZEVBuffer(ZEVSocketConnection& connection);
    // A copy of received bytes, bound to the connection they came from.
    ZEVBuffer(ZEVSocketConnection& connection, const RWCString& bytes);
    // Received bytes taken over, not copied.
    ZEVBuffer(ZEVSocketConnection& connection, RWCString&& bytes);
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
    // A 4-byte length and exactly that many bytes, zero bytes included (at most the text
    // bound of them; the buffer moves past them all).
    RWCString getNextStringField();
    // 0 at the end of the bytes, else the next 4-byte word as it stands.
    unsigned long getNextFieldType();

    // --- untraced forms, for record encoders and decoders that have found that nothing
    // records function entries (ZEVEntryTraceQuiet): the same bytes and the same reads as the
    // primitives above ---
    // getNextShortIntField and getNextIntField.
    unsigned short takeShortInt() {
        const unsigned char* p = take(2);
        return p ? static_cast<unsigned short>((p[0] << 8) | p[1]) : 0;
    }
    unsigned long takeInt() {
        const unsigned char* p = take(4);
        return p ? getWord(p) : 0;
    }
    // Bytes of a numeric field, and of a string field of `length` bytes of text.
    static constexpr std::size_t IntFieldBytes = 16;
    static std::size_t stringFieldBytes(std::size_t length) { return 12 + length; }
    // Write one field's bytes at `at` (room for them assumed) and answer the end of them; an
    // encoder stages a record's fields so and appends them at once.
    static char* putIntField(char* at, int key, long long value) {
        putWord(at, NumericField);
        putWord(at + 4, static_cast<unsigned long>(static_cast<unsigned>(key)));
        putLong(at + 8, static_cast<std::uint64_t>(value));
        return at + IntFieldBytes;
    }
    static char* putStringField(char* at, int key, const char* text, std::size_t length) {
        putWord(at, StringField);
        putWord(at + 4, static_cast<unsigned long>(static_cast<unsigned>(key)));
        putWord(at + 8, length);
        if (length > 0)
            std::memcpy(at + 12, text, length);
        return at + stringFieldBytes(length);
    }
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
    bool nextField(Field& field) {
        // The read offset is kept in a local and stored once per field.
        const std::size_t size = length();
        std::size_t at = readOffset;
        if (at >= size)
            return false;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data());
        if (size - at < 4)
            return cut();
        field.type = getWord(bytes + at);
        at += 4;
        if (field.type == EndOfBuffer) {
            readOffset = at;
            return false;
        }
        if (field.type == NumericField) {
            if (size - at < 12)
                return cut();
            field.key = static_cast<int>(static_cast<unsigned>(getWord(bytes + at)));
            field.value = static_cast<long long>(
                (static_cast<unsigned long long>(getWord(bytes + at + 4)) << 32) | getWord(bytes + at + 8));
            readOffset = at + 12;
            return true;
        }
        if (size - at < 8)
            return cut();
        field.key = static_cast<int>(static_cast<unsigned>(getWord(bytes + at)));
        field.length = static_cast<std::size_t>(getWord(bytes + at + 4));
        at += 8;
        if (size - at < field.length)
            return cut();
        field.text = reinterpret_cast<const char*>(bytes + at);
        readOffset = at + field.length;
        field.length = keptText(field.length);
        return true;
    }

    // From now on a text is read as at most `limit` bytes; the rest is passed over and counted.
    void limitTexts(std::size_t limit) {
        textLimit = limit;
        scanned = false;
    }
    // Bytes of texts passed over by the bound so far.
    std::size_t textBytesCut() const { return cutBytes; }
    // The bytes kept of a text of `length` bytes under a bound of `limit`; what is passed over
    // is added to `passedOver`. The rule of every received text the agent bounds.
    static std::size_t keptText(std::size_t length, std::size_t limit, std::size_t& passedOver) {
        if (length <= limit)
            return length;
        passedOver += length - limit;
        return limit;
    }

    using FieldRun = ZEVBufferFieldRun;
    // Looks over the remaining fields without taking them; the answer holds until the buffer
    // is read or written.
    const FieldRun& scanFields();
    // Takes the fields scanFields finds and leaves the buffer as a loop of nextField calls
    // leaves it. False when the fields end in a cut one (the overrun mark set).
    bool takeFields(FieldRun& run) {
        run = scanFields();
        readOffset = run.stopOffset;
        cutBytes += run.textBytesCut;
        if (run.cut)
            overrunSeen = true;
        scanned = false;
        return !run.cut;
    }
    // visit(type, key, value, text, length) for each field of a run, in order, with no
    // further bounds check: the run holds whole fields only. A numeric field has no text, a
    // string field a value of 0 and its text up to the run's bound; `text` is valid while the
    // buffer is.
    template <class Visit>
    static void forEachField(const FieldRun& run, Visit visit) {
        // The bound is looked at once per run: a run without a cut text, the common case, is
        // visited as if there were none.
        if (run.textBytesCut == 0)
            visitFields<false>(run, visit);
        else
            visitFields<true>(run, visit);
    }

    // Room for `bytes` more bytes at the end, to be written by the caller; null for 0.
    char* extend(std::size_t bytes);
    // Drops the bytes after `end`, a place in the room extend gave: an encoder that took room
    // for the most a record can need keeps what it wrote.
    void keepUpTo(const char* end) { resize(static_cast<std::size_t>(end - data())); }
    // Empties the buffer for the next record, keeping the room it has.
    void reset();

    // A 32-bit word, most significant byte first.
    static void putWord(char* at, unsigned long value) {
        const std::uint32_t word = bigEndian(static_cast<std::uint32_t>(value));
        std::memcpy(at, &word, sizeof word);
    }
    // A 64-bit value, most significant byte first.
    static void putLong(char* at, std::uint64_t value) {
        const std::uint64_t bytes = bigEndian(value);
        std::memcpy(at, &bytes, sizeof bytes);
    }
    static unsigned long getWord(const unsigned char* p) {
        return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
               (static_cast<unsigned long>(p[2]) << 8) | static_cast<unsigned long>(p[3]);
    }

    // Hands the buffer to its connection as one frame; an unbound buffer sends nothing and
    // answers 0.
    unsigned send();

    std::size_t getReadOffset() const { return readOffset; }
    // True once a read wanted more bytes than were left.
    bool overrun() const { return overrunSeen; }
    ZEVSocketConnection* getConnection() const { return connection; }

private:
    // A value's bytes in wire order, as one store writes them.
    template <class T> static T bigEndian(T value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        if constexpr (sizeof(T) == 4)
            return __builtin_bswap32(value);
        else
            return __builtin_bswap64(value);
#else
        return value;
#endif
    }

    // The n bytes at the read offset, or null (and the overrun mark) when fewer are left.
    const unsigned char* take(std::size_t n) {
        const std::size_t size = length();
        if (readOffset > size || size - readOffset < n) {
            cut();
            return nullptr;
        }
        const unsigned char* at = reinterpret_cast<const unsigned char*>(data()) + readOffset;
        readOffset += n;
        return at;
    }
    // A cut field: nothing after it can be trusted, so reading stops here for good. False.
    bool cut();
    // scanFields' pass, into `scan`. Unless `Bounded`, it gives up (false) at the first text
    // longer than the bound; bounded, it counts the bytes the bound passes over.
    template <bool Bounded>
    [[gnu::always_inline]] bool scanRun(const unsigned char* bytes, std::size_t size);
    // The bounded pass, kept out of scanFields' way.
    [[gnu::noinline]] void scanBoundedRun(const unsigned char* bytes, std::size_t size);
    // forEachField's loop; `Bounded` holds each text to the run's bound.
    template <bool Bounded, class Visit>
    static void visitFields(const FieldRun& run, Visit visit) {
        for (const unsigned char* at = run.begin; at < run.end;) {
            const unsigned long type = getWord(at);
            const int key = static_cast<int>(static_cast<unsigned>(getWord(at + 4)));
            if (type == NumericField) {
                visit(type, key,
                      static_cast<long long>((static_cast<unsigned long long>(getWord(at + 8)) << 32) |
                                             getWord(at + 12)),
                      static_cast<const char*>(nullptr), std::size_t(0));
                at += IntFieldBytes;
            } else {
                const std::size_t length = static_cast<std::size_t>(getWord(at + 8));
                visit(type, key, 0LL, reinterpret_cast<const char*>(at + 12),
                      Bounded && length > run.textLimit ? run.textLimit : length);
                at += stringFieldBytes(length);
            }
        }
    }
    // The bytes kept of a text of `length` bytes, the rest counted as passed over.
    std::size_t keptText(std::size_t length) { return keptText(length, textLimit, cutBytes); }

    std::size_t readOffset = 0;
    ZEVSocketConnection* connection = nullptr;
    bool overrunSeen = false;
    std::size_t textLimit = SIZE_MAX;
    std::size_t cutBytes = 0;
    // scanFields' last answer, for the read offset and length it was made at.
    bool scanned = false;
    std::size_t scannedOffset = 0;
    std::size_t scannedLength = 0;
    const unsigned char* scannedBytes = nullptr;
    FieldRun scan{};
};
