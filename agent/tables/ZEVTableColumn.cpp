#include "agent/tables/ZEVTableColumn.h"

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTime.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <ctime>

bool ZEVTableColumn::hasUpperName(const char* upperName) const {
    if (!upperName || !name) return false;
    const char* lower = name;
    for (;; ++lower, ++upperName) {
        char expected = static_cast<char>(std::toupper(static_cast<unsigned char>(*lower)));
        if (expected != *upperName) return false;
        if (expected == '\0') return true;
    }
}

void ZEVTableColumn::putText(char* row, const char* text, std::size_t length) const {
    char* field = row + offset;
    std::memset(field, source.has(ZEVColumnSource::ZeroFilled) ? '\0' : ' ', width);
    if (text) std::memcpy(field, text, length < width ? length : width);
}

void ZEVTableColumn::putText(char* row, const char* text) const {
    putText(row, text, text ? std::strlen(text) : 0);
}

int ZEVTableColumn::low32(long long value) {
    // An explicit conversion: the row keeps the low 32 bits, whatever the value's sign.
    std::uint32_t bits = static_cast<std::uint32_t>(static_cast<unsigned long long>(value));
    std::int32_t number;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

void ZEVTableColumn::putInteger(char* row, long long value) const {
    if (value == -1 && source.has(ZEVColumnSource::NoneAsZero)) value = 0;
    int number = low32(value);
    std::memcpy(row + offset, &number, sizeof number);
}

void ZEVTableColumn::mask(char* row) const { std::memset(row + offset, '*', width); }

int ZEVTableColumn::integerIn(const char* row) const {
    int number;
    std::memcpy(&number, row + offset, sizeof number);
    return number;
}

void ZEVTableRowContext::setInteger(long long value) const { column->putInteger(row, value); }

void ZEVTableRowContext::setText(const char* text) const { column->putText(row, text); }

namespace {
// The years a stamp shows: its century digit tells 19xx from 20xx, and the agent's time
// starts in 1901.
constexpr int FirstStampYear = 1901;
constexpr int LastStampYear = 2099;
constexpr long long MillisecondsPerSecond = 1000;
}  // namespace

void ZEVTableColumn::putJavaTimeStamp(char* row, long long milliseconds) const {
    char stamp[17] = {0};
    // The whole second the instant lies in: an instant before 1970 rounds down too, so
    // -999 is the last second of 1969.
    long long seconds = milliseconds / MillisecondsPerSecond;
    if (milliseconds % MillisecondsPerSecond < 0) --seconds;
    const bool representable =
        milliseconds != -1 && seconds > -static_cast<long long>(ZEVTime::SecondsTo1970);
    if (representable) {
        ZEVTime time;
        time.convertFromJavaTime(seconds * MillisecondsPerSecond);
        std::tm local{};
        time.extract(&local);
        const int year = local.tm_year + 1900;
        if (year >= FirstStampYear && year <= LastStampYear) time.getVUTime(stamp, sizeof stamp);
    }
    putText(row, stamp);
}

void ZEVTableRowContext::setJavaTimeStamp(long long milliseconds) const {
    column->putJavaTimeStamp(row, milliseconds);
}

unsigned ZEVTableRowContext::nestedQuery(ZEVSampleCallback callback,
                                         const ZEVResourceAnchor& query) const {
    // The server is the one the road is reading, under the lock the road holds on this
    // thread; it is handed out const only so that row code cannot change it. Asking the agent
    // for it again would wait for the agent lock while holding the server's, the reverse of
    // the shut-down's order. The query reads only the latest samples, never a history.
    if (!server) return ZEVReturnCode::UnableLocateApplicationServer;
    return const_cast<ZEVApplicationServerBase*>(server)->returnSamples(callback, parms, &query,
                                                                        ZEVResourceAnchor::NormalSample);
}
