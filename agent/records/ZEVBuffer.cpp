/*
 * Writes collector records into the inherited byte string, and reads them back through a read
 * offset, an overrun mark, a text bound and a cached field scan. Writers append big-endian words
 * and fields. Readers take one value at a time through take, walk fields with nextField, or call
 * scanFields once for a run of whole fields and then consume it with takeFields and visit it with
 * forEachField. Any read that runs short calls cut, which parks the offset at the end. reset
 * clears all reading state for reuse.
 */
#include "agent/records/ZEVBuffer.h"

#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVTrace.h"

#include <cstring>
#include <utility>

ZEV_TRACE_UNIT("ZEVCBUFF");

ZEVBuffer::ZEVBuffer(ZEVSocketConnection& owner) : connection(&owner) {
    ZEV_ENTRY("ZEVBuffer::ZEVBuffer", ZEV_MINOR);
}

ZEVBuffer::ZEVBuffer(ZEVSocketConnection& owner, const RWCString& bytes)
    : ZEVCollectableString(bytes), connection(&owner) {
    ZEV_ENTRY("ZEVBuffer::ZEVBuffer", ZEV_MINOR);
}

ZEVBuffer::ZEVBuffer(ZEVSocketConnection& owner, RWCString&& bytes)
    : ZEVCollectableString(std::move(bytes)), connection(&owner) {
    ZEV_ENTRY("ZEVBuffer::ZEVBuffer", ZEV_MINOR);
}

ZEVBuffer::ZEVBuffer() {
    ZEV_ENTRY("ZEVBuffer::ZEVBuffer", ZEV_MINOR);
}

void ZEVBuffer::streamShortInt(unsigned short value) {
    ZEV_ENTRY("ZEVBuffer::streamShortInt", ZEV_MINOR);
    // High byte first: 0x1234 goes out as 0x12 then 0x34.
    const char bytes[2] = {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
    append(bytes, sizeof bytes);
}

void ZEVBuffer::streamInt(unsigned long value) {
    ZEV_ENTRY("ZEVBuffer::streamInt", ZEV_MINOR);
    char bytes[4];
    // putWord keeps only the low 32 bits, so on a 64-bit long the value 0x100000002 goes out as 00
    // 00 00 02.
    putWord(bytes, value);
    append(bytes, sizeof bytes);
}

void ZEVBuffer::streamLong(long long value) {
    ZEV_ENTRY("ZEVBuffer::streamLong", ZEV_MINOR);
    // The high 32 bits, then the low 32 bits, each most significant byte first.
    unsigned long long bits = static_cast<unsigned long long>(value);
    char bytes[8];
    // Filled from the last byte back, so -1 gives eight 0xFF bytes and 1 gives seven zeros then
    // 0x01.
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    append(bytes, sizeof bytes);
}

void ZEVBuffer::streamIntField(int key, long long value) {
    ZEV_ENTRY("ZEVBuffer::streamIntField", ZEV_MINOR);
    streamInt(NumericField);
    // A negative key keeps its 32-bit pattern: -1 goes out as FF FF FF FF, and getNextKey reads it
    // back as -1.
    streamInt(static_cast<unsigned long>(static_cast<unsigned>(key)));
    streamLong(value);
}

void ZEVBuffer::streamStringField(int key, const char* text) {
    ZEV_ENTRY("ZEVBuffer::streamStringField", ZEV_MINOR);
    if (!text) text = "";
    std::size_t length = std::strlen(text);
    streamInt(StringField);
    streamInt(static_cast<unsigned long>(static_cast<unsigned>(key)));
    // A 12-byte header, then the text with no zero byte after it, so "ab" adds 14 bytes.
    streamInt(length);
    append(text, length);
}

const ZEVBuffer::FieldRun& ZEVBuffer::scanFields() {
    const std::size_t size = length();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data());
    // The cached run is reused only when the offset, length and storage address all match.
    // limitTexts and takeFields clear scanned to force a new pass.
    if (scanned && scannedOffset == readOffset && scannedLength == size && scannedBytes == bytes)
        return scan;
    // Texts within the bound, the common case, cost one comparison each; a run with a longer
    // one is looked over again, counting what the bound passes over.
    if (!scanRun<false>(bytes, size))
        scanBoundedRun(bytes, size);
    scanned = true;
    scannedOffset = readOffset;
    scannedLength = size;
    scannedBytes = bytes;
    return scan;
}

void ZEVBuffer::scanBoundedRun(const unsigned char* bytes, std::size_t size) { scanRun<true>(bytes, size); }

template <bool Bounded>
inline bool ZEVBuffer::scanRun(const unsigned char* bytes, std::size_t size) {
    // The same checks as nextField's, field by field, in locals: the bytes may alias anything.
    const std::size_t limit = textLimit;
    const unsigned char* const last = bytes + size;
    const unsigned char* at = bytes + (readOffset < size ? readOffset : size);
    const unsigned char* const begin = at;
    std::size_t textBytes = 0;
    std::size_t textBytesCut = 0;
    std::size_t stopOffset = size;
    bool cut = false;
    for (;;) {
        const std::size_t left = static_cast<std::size_t>(last - at);
        // Numeric fields are skipped 16 bytes at a time before any other check, since they carry
        // no text length to test.
        if (left >= IntFieldBytes && getWord(at) == NumericField) {
            at += IntFieldBytes;
            continue;
        }
        if (left == 0) {
            stopOffset = readOffset > size ? readOffset : size;
            break;
        }
        if (left < 4) {
            cut = true;
            break;
        }
        const unsigned long type = getWord(at);
        if (type == EndOfBuffer) {
            stopOffset = static_cast<std::size_t>(at - bytes) + 4;
            break;
        }
        // A numeric field shorter than its 16 bytes, or a string field shorter than its
        // header or its text.
        if (type == NumericField || left < 12) {
            cut = true;
            break;
        }
        const std::size_t textLength = static_cast<std::size_t>(getWord(at + 8));
        // With 20 bytes left and a length of 10, the field needs 22 bytes, so it is cut.
        if (left - 12 < textLength) {
            cut = true;
            break;
        }
        if (!Bounded) {
            // The unbounded pass gives up at the first long text, and scanFields reruns the whole
            // run bounded. Each kept text counts one extra byte for its zero byte.
            if (__builtin_expect(textLength > limit, 0))
                return false;
            textBytes += textLength + 1;
        } else {
            // Under a bound of 4, a 10-byte text keeps 4 bytes: textBytes grows by 5 and
            // textBytesCut by 6.
            const std::size_t kept = textLength < limit ? textLength : limit;
            textBytes += kept + 1;
            textBytesCut += textLength - kept;
        }
        at += stringFieldBytes(textLength);
    }
    scan.begin = begin;
    scan.end = at;
    scan.textBytes = textBytes;
    scan.stopOffset = stopOffset;
    scan.cut = cut;
    scan.textLimit = limit;
    scan.textBytesCut = textBytesCut;
    return true;
}

char* ZEVBuffer::extend(std::size_t bytes) {
    if (bytes == 0)
        return nullptr;
    const std::size_t old = length();
    // resize may move the storage, so a pointer from an earlier extend or data() may no longer
    // hold.
    resize(old + bytes);
    return &(*this)[old];
}

void ZEVBuffer::reset() {
    resize(0);
    readOffset = 0;
    overrunSeen = false;
    cutBytes = 0;
    scanned = false;
}

bool ZEVBuffer::cut() {
    overrunSeen = true;
    // With the offset at the end, every later read of one byte or more finds nothing left.
    readOffset = length();
    return false;
}

unsigned short ZEVBuffer::getNextShortIntField() {
    ZEV_ENTRY("ZEVBuffer::getNextShortIntField", ZEV_MINOR);
    return takeShortInt();
}

unsigned long ZEVBuffer::getNextIntField() {
    ZEV_ENTRY("ZEVBuffer::getNextIntField", ZEV_MINOR);
    return takeInt();
}

long long ZEVBuffer::getNextLongField() {
    ZEV_ENTRY("ZEVBuffer::getNextLongField", ZEV_MINOR);
    const unsigned char* p = take(8);
    if (!p) return 0;
    unsigned long long bits = 0;
    for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
    return static_cast<long long>(bits);
}

int ZEVBuffer::getNextKey() {
    ZEV_ENTRY("ZEVBuffer::getNextKey", ZEV_MINOR);
    return static_cast<int>(static_cast<unsigned>(getNextIntField()));
}

RWCString ZEVBuffer::getNextStringField() {
    ZEV_ENTRY("ZEVBuffer::getNextStringField", ZEV_MINOR);
    unsigned long n = getNextIntField();
    if (overrunSeen) return RWCString();
    const unsigned char* p = take(static_cast<std::size_t>(n));
    if (!p) return RWCString();
    // The offset has moved past all n bytes, but the string holds at most textLimit of them; the
    // rest is added to textBytesCut.
    return RWCString(reinterpret_cast<const char*>(p), keptText(static_cast<std::size_t>(n)));
}

unsigned long ZEVBuffer::getNextFieldType() {
    ZEV_ENTRY("ZEVBuffer::getNextFieldType", ZEV_MINOR);
    // Checked first, so a read that lands exactly at the end answers 0 without setting the overrun
    // mark.
    if (readOffset >= length()) return EndOfBuffer;
    return getNextIntField();
}

unsigned ZEVBuffer::send() {
    ZEV_ENTRY("ZEVBuffer::send", ZEV_MINOR);
    if (!connection) ZEV_RETURN(0u);
    ZEV_RETURN(connection->Send(*this));
}
