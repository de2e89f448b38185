/*
 * Encodes and decodes the collector session's record bytes for tests, in big-endian order.
 * WireWriter's methods append to its data buffer through appendRaw, and header, numeric and string
 * chain the u16, u32 and i64 writers. frame and frameOf put a 4-byte length before a payload.
 * parseRecord walks a payload with the anonymous Reader, whose take refuses to read past the end,
 * so a cut-short or unknown field answers nullopt. fromHex and toHex convert between hex text and
 * Bytes for fixtures.
 */
#include "tests/support/WireBytes.h"

#include <endian.h>

#include <cstring>
#include <stdexcept>

namespace zevtest {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value's bytes are copied in memory order, so callers pass a value already converted with
// htobe16/32/64: htobe16(0x0102) appends 01 02 on any host.
template <class T>
void appendRaw(Bytes& out, const T& bigEndianValue) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&bigEndianValue);
    out.insert(out.end(), p, p + sizeof(T));
}

}  // namespace

Bytes fromHex(std::string_view text) {
    Bytes out;
    // The first digit of a pair waits here, -1 when none does. A separator between the two digits
    // of a pair throws, so "0a" gives 0x0A but "0 a" fails.
    int pending = -1;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ':' || c == '\n' || c == '\r' || c == '\t') {
            if (pending >= 0) throw std::invalid_argument("odd hex digit");
            continue;
        }
        int d = hexDigit(c);
        if (d < 0) throw std::invalid_argument("not a hex digit");
        if (pending < 0) {
            pending = d;
        } else {
            // For "1f": 1 * 16 + 15 = 31.
            out.push_back(static_cast<std::uint8_t>(pending * 16 + d));
            pending = -1;
        }
    }
    if (pending >= 0) throw std::invalid_argument("odd hex digit");
    return out;
}

std::string toHex(const Bytes& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ' ';
        // High nibble first: 0x0A gives "0A".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

WireWriter& WireWriter::u16(std::uint16_t value) {
    appendRaw(data, htobe16(value));
    return *this;
}

WireWriter& WireWriter::u32(std::uint32_t value) {
    appendRaw(data, htobe32(value));
    return *this;
}

WireWriter& WireWriter::i64(std::int64_t value) {
    appendRaw(data, htobe64(static_cast<std::uint64_t>(value)));
    return *this;
}

WireWriter& WireWriter::raw(const Bytes& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

WireWriter& WireWriter::raw(std::string_view bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
}

WireWriter& WireWriter::header(std::uint16_t encoding, std::uint16_t dataType, std::uint32_t kind) {
    return u16(encoding).u16(dataType).u32(kind);
}

WireWriter& WireWriter::numeric(std::int32_t key, std::int64_t value) {
    return u32(NumericFieldType).i32(key).i64(value);
}

WireWriter& WireWriter::string(std::int32_t key, std::string_view text) {
    return u32(StringFieldType).i32(key).u32(static_cast<std::uint32_t>(text.size())).raw(text);
}

Bytes WireWriter::frame() const { return frameOf(data); }

Bytes lengthPrefix(std::uint32_t length) {
    Bytes out;
    appendRaw(out, htobe32(length));
    return out;
}

Bytes frameOf(const Bytes& payload) {
    Bytes out = lengthPrefix(static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

namespace {

class Reader {
public:
    explicit Reader(const Bytes& b) : bytes(b) {}
    bool take(void* out, std::size_t n) {
        // pos never passes the size, so the subtraction cannot wrap. Comparing what remains,
        // rather than pos + n, also holds for a huge n.
        if (bytes.size() - pos < n) return false;
        std::memcpy(out, bytes.data() + pos, n);
        pos += n;
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint16_t raw;
        if (!take(&raw, 2)) return false;
        v = be16toh(raw);
        return true;
    }
    bool u32(std::uint32_t& v) {
        std::uint32_t raw;
        if (!take(&raw, 4)) return false;
        v = be32toh(raw);
        return true;
    }
    bool i64(std::int64_t& v) {
        std::uint64_t raw;
        if (!take(&raw, 8)) return false;
        v = static_cast<std::int64_t>(be64toh(raw));
        return true;
    }
    bool atEnd() const { return pos == bytes.size(); }

private:
    const Bytes& bytes;
    std::size_t pos = 0;
};

}  // namespace

std::optional<WireRecord> parseRecord(const Bytes& payload) {
    Reader r(payload);
    WireRecord record;
    // A payload shorter than the 8-byte header answers nullopt.
    if (!r.u16(record.encoding) || !r.u16(record.dataType) || !r.u32(record.kind)) return std::nullopt;
    // The loop stops only at the exact end: a partial field left at the end fails a later read.
    while (!r.atEnd()) {
        WireField field;
        std::uint32_t key;
        if (!r.u32(field.type) || !r.u32(key)) return std::nullopt;
        // The key is read as an unsigned word and taken as signed, the inverse of WireWriter::i32.
        field.key = static_cast<std::int32_t>(key);
        if (field.type == NumericFieldType) {
            if (!r.i64(field.value)) return std::nullopt;
        } else if (field.type == StringFieldType) {
            std::uint32_t length;
            if (!r.u32(length)) return std::nullopt;
            // A zero length skips take and leaves the text empty.
            field.text.resize(length);
            if (length && !r.take(field.text.data(), length)) return std::nullopt;
        } else {
            // An unknown type word rejects the whole record; the field is not skipped.
            return std::nullopt;
        }
        record.fields.push_back(field);
    }
    return record;
}

}  // namespace zevtest
