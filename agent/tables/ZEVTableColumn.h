// One column of an attribute table as the table's declaration states it: its lower-case
// name, its place in the fixed-layout row (offset, width, type code) and where the sample
// callback takes its value from. Tables declare their columns as constant arrays of these
// (ZEVTableTemplate.h writes the arrays); the shared binding and sampling code walk them.
//
// Sources (the zevcol:: constructors): the value, rate or percent of a numeric sample key;
// a string key; the time stamp of a Java time in a key; the number of the row within its
// pass or request; one of the prefix sources (subnode name, server name, system name,
// sample time stamp, sample interval); a constant; a reserved column (always -1); a named
// function of the table for a computed column; a column the callback leaves as the
// pre-fill (or the zeroing) left it; or padding, a row member that is no column.
//
// Flags chained on a source: noneAsZero (an integer that shows the sample's -1 as 0; a
// value, rate or percent keeps its keyword row), sensitive (masked in every trace copy
// and dump of the row, kept in the row itself), zeroFilled (text padded with zero bytes).
//
// Rows are raw bytes in the framework's layout: a character column is blank-padded (or
// zero-padded) and has no terminator, an integer column holds a 32-bit signed integer in
// host order. The helpers below write and read them that way; 64-bit values keep their
// low 32 bits.
//
// Everything here is constant data and pure functions; no locking.
#pragma once

#include "agent/anchors/ZEVSampleCallback.h"
#include "platform/framework/ColumnInfo.h"

#include <cstddef>

class vuaxo;
class ZEVApplicationServerBase;
class ZEVResourceAnchor;
class ZEVSample;
struct ZEVTableColumn;

// What a computed column's function is given: the request object, the row being built, the
// column, the sample and its server, and the record the sample road passed along.
struct ZEVTableRowContext {
    vuaxo* request;
    char* row;
    const ZEVTableColumn* column;
    const ZEVSample* sample;
    const ZEVApplicationServerBase* server;
    ZEVSampleCallbackParms* parms;

    // The request object as the table's agent class, and the row as its row record.
    template <class Agent>
    Agent& agent() const {
        return *static_cast<Agent*>(request);
    }
    template <class Row>
    Row& rowAs() const {
        return *reinterpret_cast<Row*>(row);
    }
    // Writes this context's column: an integer (low 32 bits) or a text (blank-padded, cut).
    void setInteger(long long value) const;
    void setText(const char* text) const;
    // Writes this context's character column as the time stamp of a Java time (milliseconds
    // since 1970, the true instant) as putJavaTimeStamp does.
    void setJavaTimeStamp(long long milliseconds) const;
    // A nested query: the row's server hands the latest samples of its anchors matching
    // `query` to `callback`, with this row's record (callback parameters) so the callback
    // reaches the request object. It runs under the server's lock, which the sample road
    // already holds on this thread and admits again, and asks nothing of the agent: the
    // agent lock comes before a server's. Answers the server's code (0 when samples were
    // handed out); 7 without a server.
    unsigned nestedQuery(ZEVSampleCallback callback, const ZEVResourceAnchor& query) const;
};

typedef void (*ZEVComputedColumn)(ZEVTableRowContext& context);

struct ZEVColumnSource {
    enum Kind {
        Value,           // getNumericData(key)
        Rate,            // ZEVSample::getRate(key)
        Percent,         // ZEVSample::getPercent(key)
        StringKey,       // getStringData(key)
        SubnodeName,     // the server's subnode name
        ServerName,      // the server's resource name
        SystemName,      // the agent's system (host) name
        SampleTime,      // the sample's 16-character time stamp
        SampleInterval,  // the sample's interval in seconds
        Constant,        // number
        Reserved,        // -1 in every row
        Computed,        // compute(context)
        NotWritten,      // what the pre-fill or the zeroing left
        JavaTimeStamp,   // the 16-character stamp of the Java time in key `number`
        RowNumber,       // the row's number; `number` is a RowNumbering
        Padding          // no column: bytes of the row the zeroing leaves
    };
    // How a row-number column counts: within each pass (subnode) or over the request.
    enum RowNumbering { PerPass = 0, PerRequest = 1 };
    enum Flag : unsigned {
        NoneAsZero = 1,  // -1 shows as 0
        Sensitive = 2,   // masked in trace copies and dumps of the row
        ZeroFilled = 4   // text padded with zero bytes, not blanks
    };
    Kind kind;
    long long number;  // key id, constant or row numbering
    ZEVComputedColumn compute;
    unsigned flags = 0;

    constexpr ZEVColumnSource noneAsZero() const { return with(NoneAsZero); }
    constexpr ZEVColumnSource sensitive() const { return with(Sensitive); }
    constexpr ZEVColumnSource zeroFilled() const { return with(ZeroFilled); }
    constexpr bool has(Flag flag) const { return (flags & flag) != 0; }

    // The kind a PARMA "COLUMN" sorts by (0 value, 1 rate, 2 percent), or -1 when the
    // column cannot be a sort column.
    constexpr int keywordKind() const {
        return kind == Value ? 0 : kind == Rate ? 1 : kind == Percent ? 2 : -1;
    }
    // Whether the source fills a character column (else an integer column).
    constexpr bool isText() const {
        return kind == StringKey || kind == SubnodeName || kind == ServerName ||
               kind == SystemName || kind == SampleTime || kind == JavaTimeStamp;
    }
    // Whether the source suits any column type (computed and unwritten columns).
    constexpr bool anyType() const { return kind == Computed || kind == NotWritten; }
    // Whether its flags suit it: noneAsZero on integer sources, zeroFilled on text ones,
    // sensitive on any column; none on padding.
    constexpr bool flagsFit() const {
        if (kind == Padding) return flags == 0;
        if (has(NoneAsZero) && (isText() || kind == RowNumber)) return false;
        if (has(ZeroFilled) && !isText() && !anyType()) return false;
        return true;
    }

private:
    constexpr ZEVColumnSource with(Flag flag) const {
        ZEVColumnSource copy = *this;
        copy.flags |= flag;
        return copy;
    }
};

namespace zevcol {
constexpr ZEVColumnSource value(int key) { return {ZEVColumnSource::Value, key, nullptr}; }
constexpr ZEVColumnSource rate(int key) { return {ZEVColumnSource::Rate, key, nullptr}; }
constexpr ZEVColumnSource percent(int key) { return {ZEVColumnSource::Percent, key, nullptr}; }
constexpr ZEVColumnSource stringKey(int key) { return {ZEVColumnSource::StringKey, key, nullptr}; }
constexpr ZEVColumnSource subnodeName() { return {ZEVColumnSource::SubnodeName, 0, nullptr}; }
constexpr ZEVColumnSource serverName() { return {ZEVColumnSource::ServerName, 0, nullptr}; }
constexpr ZEVColumnSource systemName() { return {ZEVColumnSource::SystemName, 0, nullptr}; }
constexpr ZEVColumnSource sampleTime() { return {ZEVColumnSource::SampleTime, 0, nullptr}; }
constexpr ZEVColumnSource sampleInterval() { return {ZEVColumnSource::SampleInterval, 0, nullptr}; }
constexpr ZEVColumnSource constant(long long number) {
    return {ZEVColumnSource::Constant, number, nullptr};
}
constexpr ZEVColumnSource reserved() { return {ZEVColumnSource::Reserved, -1, nullptr}; }
constexpr ZEVColumnSource computed(ZEVComputedColumn function) {
    return {ZEVColumnSource::Computed, 0, function};
}
constexpr ZEVColumnSource notWritten() { return {ZEVColumnSource::NotWritten, 0, nullptr}; }
constexpr ZEVColumnSource javaTimeStamp(int key) {
    return {ZEVColumnSource::JavaTimeStamp, key, nullptr};
}
constexpr ZEVColumnSource::RowNumbering PerPass = ZEVColumnSource::PerPass;
constexpr ZEVColumnSource::RowNumbering PerRequest = ZEVColumnSource::PerRequest;
constexpr ZEVColumnSource rowNumber(ZEVColumnSource::RowNumbering numbering) {
    return {ZEVColumnSource::RowNumber, numbering, nullptr};
}
constexpr ZEVColumnSource padding() { return {ZEVColumnSource::Padding, 0, nullptr}; }
}  // namespace zevcol

struct ZEVTableColumn {
    const char* name;  // lower case, at most 10 characters
    unsigned short offset;
    unsigned short width;
    unsigned short type;  // COLUMNINFO_TYPE_CHAR or COLUMNINFO_TYPE_INTEGER
    ZEVColumnSource source;

    bool isText() const { return type == COLUMNINFO_TYPE_CHAR; }
    bool isSensitive() const { return source.has(ZEVColumnSource::Sensitive); }
    // True when `upperName` is this column's name in upper case, exactly.
    bool hasUpperName(const char* upperName) const;

    // Blank-fills (for a zeroFilled column zero-fills) the field and copies at most its width
    // of `text` (length bytes) into it.
    void putText(char* row, const char* text, std::size_t length) const;
    void putText(char* row, const char* text) const;
    // The low 32 bits of the value, as the row keeps integers (-1 as 0 for a noneAsZero column).
    void putInteger(char* row, long long value) const;
    // The 16-character time stamp of a Java time (milliseconds since 1970, the true instant);
    // blanks for -1 (no time) and for an instant no stamp shows (a local year before 1901
    // or after 2099). Whole seconds, rounded down.
    void putJavaTimeStamp(char* row, long long milliseconds) const;
    // The field as trace copies show it: '*' over the width of a sensitive column.
    void mask(char* row) const;
    int integerIn(const char* row) const;
    static int low32(long long value);
};

// What a table's own row builder writes into a field of its row record, as the columns are
// written: text blank-padded and cut at the field's width; the stamp of a Java time, blanks
// for -1.
namespace zevrow {
template <std::size_t N>
void putText(char (&field)[N], const char* text) {
    ZEVTableColumn{"", 0, N, COLUMNINFO_TYPE_CHAR, zevcol::notWritten()}.putText(field, text);
}
template <std::size_t N>
void putJavaTimeStamp(char (&field)[N], long long milliseconds) {
    ZEVTableColumn{"", 0, N, COLUMNINFO_TYPE_CHAR, zevcol::notWritten()}.putJavaTimeStamp(field, milliseconds);
}
}  // namespace zevrow
