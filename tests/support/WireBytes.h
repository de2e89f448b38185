// The collector session's bytes as the tests see them, written without any of the agent's
// code: a big-endian writer built on the host's byte-order functions, a strict reader, and
// hex helpers for golden fixtures. A codec mistake in the agent cannot hide here because
// nothing is shared with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zevtest {

using Bytes = std::vector<std::uint8_t>;

// "00 0a FF" and the like: pairs of hex digits; blanks, commas, colons and line ends between
// them are ignored. Throws std::invalid_argument on anything else.
Bytes fromHex(std::string_view text);
// Upper-case pairs separated by single blanks.
std::string toHex(const Bytes& bytes);
Bytes bytesOf(std::string_view text);

// Field type words of the record layout.
constexpr std::uint32_t NumericFieldType = 1;
constexpr std::uint32_t StringFieldType = 2;

// Builds one record payload (or any byte sequence, malformed ones included).
class WireWriter {
public:
    WireWriter& u16(std::uint16_t value);
    WireWriter& u32(std::uint32_t value);
    WireWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    WireWriter& i64(std::int64_t value);
    WireWriter& raw(const Bytes& bytes);
    WireWriter& raw(std::string_view bytes);

    // Encoding, data type, and the request or sample type.
    WireWriter& header(std::uint16_t encoding, std::uint16_t dataType, std::uint32_t kind);
    WireWriter& numeric(std::int32_t key, std::int64_t value);
    // The text's bytes exactly as given (zero bytes included), after its length.
    WireWriter& string(std::int32_t key, std::string_view text);

    const Bytes& bytes() const { return data; }
    std::size_t size() const { return data.size(); }
    // The payload preceded by its 4-byte big-endian length.
    Bytes frame() const;

private:
    Bytes data;
};

Bytes lengthPrefix(std::uint32_t length);
Bytes frameOf(const Bytes& payload);
Bytes concat(const std::vector<Bytes>& parts);

struct WireField {
    std::uint32_t type = 0;
    std::int32_t key = 0;
    std::int64_t value = 0;  // numeric fields
    std::string text;        // string fields
    bool operator==(const WireField& other) const {
        return type == other.type && key == other.key && value == other.value && text == other.text;
    }
};

struct WireRecord {
    std::uint16_t encoding = 0;
    std::uint16_t dataType = 0;
    std::uint32_t kind = 0;
    std::vector<WireField> fields;
};

// Reads a payload the agent wrote. Strict: only field types 1 and 2, and nothing cut short;
// anything else answers nothing.
std::optional<WireRecord> parseRecord(const Bytes& payload);

}  // namespace zevtest
