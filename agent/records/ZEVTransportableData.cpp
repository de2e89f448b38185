/*
 * Gives every record exchanged with the collector its wire form and reads it back. A record goes
 * out as a header of two short ints, the outgoing encoding and then the data type, followed by its
 * numeric fields, its string fields and any extra key-value fields, in that order. Subclasses
 * supply keys and values through the virtual key and data methods, which here describe a record
 * with no fields. streamData chooses either a direct path that sizes the record and writes it into
 * one extension of the buffer, or a step-by-step path through the buffer's traced calls, and both
 * produce the same bytes. On input, buildFromBuffer reads the header, has a request or sample
 * built for the data type and then fills it through saveData.
 */
#include "agent/records/ZEVTransportableData.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVRecordCreators.h"
#include "agent/records/ZEVSample.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEVUtilities.h"
#include "platform/rw/RWIterator.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

ZEV_TRACE_UNIT("ZEVCTRAN");

const int ZEVTransportableData::PlatformNativeFormat = 0;

namespace {

// A trace block of this component, whose flags say what streamID's block says.
TAV6_FUNCTION(StreamIDTrace, "ZEVTransportableData::streamID", ZEV_MINOR);

// Bytes for `count` elements of `size`, or 0 when the count is not positive or the product
// would not fit.
std::size_t arrayBytes(int count, std::size_t size) {
    if (count <= 0) return 0;
    std::size_t n = static_cast<std::size_t>(count);
    // Checked before multiplying so the product cannot wrap. Example: a count of 3 with size 8
    // gives 24, and a count of 0 or less gives 0.
    if (n > SIZE_MAX / size) return 0;
    return n * size;
}

template <class T>
T* allocateArray(int count) {
    std::size_t bytes = arrayBytes(count, sizeof(T));
    // A result of 0 bytes means either no elements or an overflowing size, and both yield null
    // rather than an empty block.
    if (bytes == 0) return nullptr;
    return static_cast<T*>(ZEVMemoryManager::operator new(bytes));
}

template <class T>
void freeArray(T* array, int count) {
    // The size is recomputed for the sized delete, so the count passed here must be the one used
    // to allocate.
    if (array) ZEVMemoryManager::operator delete(array, arrayBytes(count, sizeof(T)));
}

// A record's keys or values for one encoding: on the stack for as many as any class of the
// agent has, in one block beyond that.
template <class T, std::size_t Local>
class FieldArray {
public:
    explicit FieldArray(std::size_t count) : items(local) {
        // Example: with Local 128, a count of 100 uses the array on the stack, and a count of 200
        // allocates 200 elements and uses those instead.
        if (count > Local) {
            heap.reset(new T[count]);
            items = heap.get();
        }
    }
    T* data() { return items; }
    T& operator[](std::size_t i) { return items[i]; }

private:
    T local[Local];
    std::unique_ptr<T[]> heap;
    T* items;
};

// The bytes the buffer writes of a text: up to its first zero byte.
std::size_t textLength(const char* text) { return text ? std::strlen(text) : 0; }

}  // namespace

ZEVTransportableData::ZEVTransportableData()
    : incomingEncoding(PlatformNativeFormat), outgoingEncoding(PlatformNativeFormat), extraFields(nullptr) {
    ZEV_ENTRY("ZEVTransportableData::ZEVTransportableData", ZEV_MINOR);
}

ZEVTransportableData::ZEVTransportableData(const ZEVTransportableData& other)
    : ZEVCollectable(other),
      incomingEncoding(PlatformNativeFormat),
      outgoingEncoding(PlatformNativeFormat),
      extraFields(nullptr) {
    // extraFields is set to null before operator= runs, so its delete touches nothing this record
    // does not own.
    ZEV_ENTRY("ZEVTransportableData::ZEVTransportableData", ZEV_MINOR);
    *this = other;
}

ZEVTransportableData& ZEVTransportableData::operator=(const ZEVTransportableData& other) {
    ZEV_ENTRY("ZEVTransportableData::operator=", ZEV_MINOR);
    // Without this check, self-assignment would delete extraFields and then copy from the set it
    // had just freed.
    if (this == &other) return *this;
    incomingEncoding = other.incomingEncoding;
    outgoingEncoding = other.outgoingEncoding;
    delete extraFields;
    // Each record owns its own copy of the extra fields, which the destructor deletes.
    extraFields = other.extraFields ? new ZEVKeyValueSet(*other.extraFields) : nullptr;
    return *this;
}

ZEVTransportableData::~ZEVTransportableData() {
    ZEV_ENTRY("ZEVTransportableData::~ZEVTransportableData", ZEV_MINOR);
    delete extraFields;
}

// The base record has no fields of its own: empty key lists, zero values and empty strings.
int ZEVTransportableData::getNumNumericKeys() const { return 0; }
int ZEVTransportableData::getNumStringKeys() const { return 0; }
void ZEVTransportableData::numericKeys(int*) const {}
void ZEVTransportableData::stringKeys(int*) const {}
std::size_t ZEVTransportableData::buildFromDataString(const char*) { return 0; }
void ZEVTransportableData::saveNumericData(int, long long) {}
long long ZEVTransportableData::getNumericData(int) const { return 0; }
void ZEVTransportableData::saveStringData(int, const char*) {}
RWCString ZEVTransportableData::getStringData(int) const { return RWCString(); }
bool ZEVTransportableData::storedStringData(int, std::string_view&) const { return false; }
ZEVTransportableData::_DataType ZEVTransportableData::getDataType() const { return Transportable; }

long long ZEVTransportableData::getNumericValueForStream(unsigned key) const {
    return getNumericData(static_cast<int>(key));
}

// A numeric value of 0 or a null string counts as absent, and both paths leave such class fields
// out of the stream. Extra fields are never tested.
int ZEVTransportableData::valueIsNull(long long value) const { return value == 0 ? 1 : 0; }
int ZEVTransportableData::valueIsNull(const RWCString& text) const { return text.isNull() ? 1 : 0; }

void ZEVTransportableData::streamID(ZEVBuffer& buffer) const {
    ZEV_ENTRY("ZEVTransportableData::streamID", ZEV_MINOR);
    // The encoding comes first and the data type second. buildFromBuffer reads them back in that
    // order.
    buffer.streamShortInt(static_cast<unsigned short>(outgoingEncoding));
    ZEV_TRACE_DETAIL("Data to be sent in %i format", outgoingEncoding);
    buffer.streamShortInt(static_cast<unsigned short>(getDataType()));
}

// Answers whether the detail level is set in the trace flags of streamID's block.
bool ZEVTransportableData::streamIDTraces() { return (TAV6_Flags(&StreamIDTrace) & TAV6_DETAIL) != 0; }

void ZEVTransportableData::stream(ZEVBuffer& buffer) const {
    ZEV_ENTRY("ZEVTransportableData::stream", ZEV_MINOR);
    streamID(buffer);
    streamData(buffer);
}

void ZEVTransportableData::getDataArrays(int& numericCount, int& stringCount, int** numericKeyArray,
                                         long long** numericValueArray, int** stringKeyArray,
                                         RWCString** stringValueArray) const {
    ZEV_ENTRY("ZEVTransportableData::getDataArrays", ZEV_MINOR);
    numericCount = getNumNumericKeys();
    stringCount = getNumStringKeys();
    int* nKeys = nullptr;
    long long* nValues = nullptr;
    int* sKeys = nullptr;
    RWCString* sValues = nullptr;

    if (numericCount > 0) {
        nKeys = allocateArray<int>(numericCount);
        nValues = allocateArray<long long>(numericCount);
        // If either allocation failed, both arrays are freed and the record streams no numeric
        // field.
        if (nKeys && nValues) {
            numericKeys(nKeys);
            for (int i = 0; i < numericCount; ++i)
                nValues[i] = getNumericValueForStream(static_cast<unsigned>(nKeys[i]));
        } else {
            // The memory manager has recorded the failure; send no numeric field rather
            // than touch a missing array.
            freeArray(nKeys, numericCount);
            freeArray(nValues, numericCount);
            nKeys = nullptr;
            nValues = nullptr;
        }
    }
    // The count is zeroed along with the arrays so that freeDataArrays later frees with matching
    // sizes.
    if (!nKeys) numericCount = 0;

    if (stringCount > 0) {
        sKeys = allocateArray<int>(stringCount);
        // The string values are allocated only when the key array exists, so a failure leaves
        // neither array.
        sValues = sKeys ? new (std::nothrow) RWCString[static_cast<std::size_t>(stringCount)] : nullptr;
        if (!sValues) {
            freeArray(sKeys, stringCount);
            sKeys = nullptr;
            // A failed string allocation raises an out-of-storage exception and leaves the string
            // count at 0.
            ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode::OutOfStorage, 1, 0,
                                                             ZEVException::MessageOnly, ZEVException::Error,
                                                             ZEVException::Display));
        } else {
            stringKeys(sKeys);
            for (int i = 0; i < stringCount; ++i) sValues[i] = getStringData(sKeys[i]);
        }
    }
    if (!sKeys) stringCount = 0;

    *numericKeyArray = nKeys;
    *numericValueArray = nValues;
    *stringKeyArray = sKeys;
    *stringValueArray = sValues;
}

// The counts must be the ones getDataArrays handed back, possibly zeroed, because the sized frees
// recompute each size from them.
void ZEVTransportableData::freeDataArrays(int numericCount, int stringCount, int* numericKeyArray,
                                          long long* numericValueArray, int* stringKeyArray,
                                          RWCString* stringValueArray) {
    freeArray(numericKeyArray, numericCount);
    freeArray(numericValueArray, numericCount);
    freeArray(stringKeyArray, stringCount);
    // The string values came from new[], not from the memory manager, so they are freed with
    // delete[].
    delete[] stringValueArray;
}

void ZEVTransportableData::streamData(ZEVBuffer& buffer) const {
    ZEV_ENTRY("ZEVTransportableData::streamData", ZEV_MINOR);
    // While function entries are recorded, and for a foreign encoding, the fields go through
    // the data arrays and the buffer's traced primitives, whose records the trace shows.
    // Otherwise they are staged straight from the key lists and appended at once:
    // the same bytes.
    if (ZEVEntryTraceQuiet() && outgoingEncoding == PlatformNativeFormat)
        streamFieldsDirect(buffer);
    else
        streamFieldsStepByStep(buffer);
}

void ZEVTransportableData::streamFieldsStepByStep(ZEVBuffer& buffer) const {
    int numericCount = 0;
    int stringCount = 0;
    int* nKeys = nullptr;
    long long* nValues = nullptr;
    int* sKeys = nullptr;
    RWCString* sValues = nullptr;
    getDataArrays(numericCount, stringCount, &nKeys, &nValues, &sKeys, &sValues);

    // Absent values are skipped, the same way streamedNumericFields skips them on the direct path.
    for (int i = 0; i < numericCount; ++i)
        if (!valueIsNull(nValues[i])) buffer.streamIntField(nKeys[i], nValues[i]);
    for (int i = 0; i < stringCount; ++i) {
        if (valueIsNull(sValues[i])) continue;
        if (outgoingEncoding == PlatformNativeFormat) {
            buffer.streamStringField(sKeys[i], sValues[i].data());
        } else {
            // A foreign encoding goes through convertString. A native one is written as it is.
            RWCString text = convertString(sValues[i].data(), NativeEncoding,
                                           static_cast<_CharacterEncoding>(outgoingEncoding));
            buffer.streamStringField(sKeys[i], text.data());
        }
    }
    // The class arrays are freed before the extra fields are written, because the extra fields
    // come from the set itself.
    freeDataArrays(numericCount, stringCount, nKeys, nValues, sKeys, sValues);

    // Extra fields follow the class fields and are written even when their value is 0 or their
    // text is empty.
    forEachExtraField([&](int key, const long long* number, const char* text) {
        if (number) {
            buffer.streamIntField(key, *number);
        } else if (outgoingEncoding == PlatformNativeFormat) {
            buffer.streamStringField(key, text);
        } else {
            RWCString converted =
                convertString(text, NativeEncoding, static_cast<_CharacterEncoding>(outgoingEncoding));
            buffer.streamStringField(key, converted.data());
        }
    });
}

// keys needs room for getNumNumericKeys entries. The array is compacted in place. Example: keys
// {1,2,3} with values {5,0,7} become keys {1,3} and values {5,7}, and the answer is 2.
std::size_t ZEVTransportableData::streamedNumericFields(int* keys, long long* values) const {
    const int count = getNumNumericKeys();
    numericKeys(keys);
    std::size_t sent = 0;
    for (int i = 0; i < count; ++i) {
        const long long value = getNumericValueForStream(static_cast<unsigned>(keys[i]));
        if (valueIsNull(value))
            continue;
        // sent never exceeds i, so this write never overwrites a key that has not yet been read.
        keys[sent] = keys[i];
        values[sent++] = value;
    }
    return sent;
}

void ZEVTransportableData::streamFieldsDirect(ZEVBuffer& buffer) const {
    // A negative count from a subclass is treated as 0.
    const std::size_t numericCount = static_cast<std::size_t>(std::max(getNumNumericKeys(), 0));
    const std::size_t stringCount = static_cast<std::size_t>(std::max(getNumStringKeys(), 0));
    FieldArray<int, 128> nKeys(numericCount);
    FieldArray<long long, 128> nValues(numericCount);
    FieldArray<int, 16> sKeys(stringCount);
    // Plain pairs, so that the array on the stack is not cleared first.
    struct TextField {
        const char* text;
        std::size_t length;
    };
    FieldArray<TextField, 16> sValues(stringCount);
    // Holds the string values that must be copied out, so the views taken from them stay valid
    // until the fields are written.
    TextCopies copies(stringCount);
    stringKeys(sKeys.data());

    // Null fields are left out; the rest is sized first, so the record is written straight
    // into the buffer's room for it.
    const std::size_t numericSent = streamedNumericFields(nKeys.data(), nValues.data());
    // Every numeric field has the same fixed size in the buffer.
    std::size_t bytes = numericSent * ZEVBuffer::IntFieldBytes;
    std::size_t sent = 0;
    for (std::size_t i = 0; i < stringCount; ++i) {
        std::string_view text;
        // An absent or empty text is left out, and the rest are compacted the same way the numeric
        // fields are.
        if (!textToSend(sKeys[i], text, copies, i)) continue;
        sKeys[sent] = sKeys[i];
        sValues[sent++] = {text.data(), text.size()};
        bytes += ZEVBuffer::stringFieldBytes(text.size());
    }
    const std::size_t stringSent = sent;
    // The extra fields are walked twice, once here for their size and once below to write them, so
    // the set must not change in between or the bytes written would not match the room reserved.
    forEachExtraField([&](int, const long long* number, const char* text) {
        bytes += number ? ZEVBuffer::IntFieldBytes : ZEVBuffer::stringFieldBytes(textLength(text));
    });

    // The room for the whole record is reserved once, and the put calls below fill it from this
    // pointer onward.
    char* at = buffer.extend(bytes);
    // The fields are written in the order numeric, string, extra, which is the same order as on
    // the step-by-step path.
    for (std::size_t i = 0; i < numericSent; ++i) at = ZEVBuffer::putIntField(at, nKeys[i], nValues[i]);
    for (std::size_t i = 0; i < stringSent; ++i)
        at = ZEVBuffer::putStringField(at, sKeys[i], sValues[i].text, sValues[i].length);
    forEachExtraField([&](int key, const long long* number, const char* text) {
        at = number ? ZEVBuffer::putIntField(at, key, *number)
                    : ZEVBuffer::putStringField(at, key, text, textLength(text));
    });
}

RWCString& ZEVTransportableData::TextCopies::at(std::size_t i) {
    // The copies are allocated on first use only, so a record whose texts are all stored allocates
    // nothing.
    if (!items)
        items.reset(new RWCString[count]);
    return items[i];
}

bool ZEVTransportableData::textToSend(int key, std::string_view& text, TextCopies& copies, std::size_t i) const {
    // A stored text is sent from where it lies, without a copy. An empty one counts as absent.
    if (storedStringData(key, text)) return !text.empty();
    RWCString& copy = copies.at(i);
    // The copy lives in slot i of copies, so the view below stays valid until streamFieldsDirect
    // writes it.
    copy = getStringData(key);
    if (valueIsNull(copy)) return false;
    // The length runs up to the first zero byte, the same as what the buffer writes for a text.
    text = std::string_view(copy.data(), textLength(copy.data()));
    return true;
}

template <class Visit>
void ZEVTransportableData::forEachExtraField(Visit visit) const {
    if (!extraFields) return;
    // The set's iteration does not change it; its interface is simply not const.
    std::unique_ptr<RWIterator> pairs(const_cast<ZEVKeyValueSet*>(extraFields)->createIterator());
    while (RWCollectable* item = (*pairs)()) {
        auto* pair = static_cast<ZEVKeyValueSet::ZEVKeyValuePair*>(item);
        switch (pair->getKeyType()) {
        case ZEVKeyValueSet::ZEVKeyValuePair::NumericValue: {
            // The value is a local variable, so the pointer passed to visit is valid only during
            // that call.
            const long long value = pair->getIntValue();
            visit(pair->getKey(), &value, nullptr);
            break;
        }
        case ZEVKeyValueSet::ZEVKeyValuePair::StringValue:
            visit(pair->getKey(), nullptr, pair->getStringValue());
            break;
        // Pairs of any other key type are neither sized nor written.
        default:
            break;
        }
    }
}

unsigned ZEVTransportableData::send(ZEVSocketConnection& connection) const {
    ZEV_ENTRY("ZEVTransportableData::send", ZEV_PUBLIC);
    // The buffer is bound to the connection. Its send answers the return code of the transfer.
    ZEVBuffer buffer(connection);
    stream(buffer);
    ZEV_RETURN(buffer.send());
}

bool ZEVTransportableData::saveData(ZEVBuffer& buffer) {
    ZEV_ENTRY("ZEVTransportableData::saveData", ZEV_MINOR);
    // The fast path runs only when nothing records function entries and the text needs no
    // conversion.
    if (ZEVEntryTraceQuiet() && incomingEncoding == PlatformNativeFormat) {
        // Nothing records the buffer's traced reads: the fields are bounds-checked once, as
        // a whole, and stored in one pass. What lies before a cut field is stored, as the
        // reads would have stored it.
        ZEVBuffer::FieldRun run;
        buffer.takeFields(run);
        saveFields(run);
        // Answers false when the run was cut, after the fields before the cut have been stored.
        return !buffer.overrun();
    }
    for (;;) {
        // Each field is read as its type, then its key, then its value.
        unsigned long type = buffer.getNextFieldType();
        if (type == ZEVBuffer::EndOfBuffer) break;
        int key = buffer.getNextKey();
        if (type == ZEVBuffer::NumericField) {
            long long value = buffer.getNextLongField();
            // A field whose value ran past the end is not stored, and reading stops there.
            if (buffer.overrun()) break;
            saveNumericData(key, value);
        } else {
            RWCString text = buffer.getNextStringField();
            if (buffer.overrun()) break;
            // Text in a foreign encoding is converted to the native one before it is stored.
            if (incomingEncoding != PlatformNativeFormat)
                text = convertString(text.data(), static_cast<_CharacterEncoding>(incomingEncoding), PlatformNative);
            saveStringData(key, text.data());
        }
    }
    // True only when every field was read whole.
    return !buffer.overrun();
}

void ZEVTransportableData::saveFields(const ZEVBuffer::FieldRun& run) {
    ZEVBuffer::forEachField(run, [this](unsigned long type, int key, long long value, const char* text,
                                        std::size_t length) {
        if (type == ZEVBuffer::NumericField) {
            saveNumericData(key, value);
        } else {
            // The byte after a text is the zero ending the buffer or a field type's high byte,
            // so a text is mostly handed over where it lies.
            RWCString copy;
            saveStringData(key, receivedText(text, length, copy));
        }
    });
}

ZEVTransportableData* ZEVTransportableData::buildFromBuffer(ZEVBuffer& buffer) {
    ZEV_ENTRY("ZEVTransportableData::buildFromBuffer", ZEV_PUBLIC);
    // While nothing records function entries, the header is read without the traced reads.
    const bool quiet = ZEVEntryTraceQuiet();
    // Reads the two header shorts in the order streamID writes them.
    unsigned short encoding = quiet ? buffer.takeShortInt() : buffer.getNextShortIntField();
    unsigned short dataType = quiet ? buffer.takeShortInt() : buffer.getNextShortIntField();
    ZEVTransportableData* record = nullptr;
    if (!buffer.overrun()) {
        // Any data type other than Request or Sample leaves the record null, and nothing is traced
        // unless the header itself was cut.
        if (dataType == Request)
            record = ZEVRecordCreators::buildRequest(buffer);
        else if (dataType == Sample) {
            // Sample texts are bounded before any field is read.
            buffer.limitTexts(ZEVSample::MaxReceivedTextLength);
            record = ZEVSample::buildFromBuffer(buffer);
        }
    }
    if (record) {
        // The encoding is stored before saveData runs, because saveData chooses its path and any
        // conversion from it.
        record->incomingEncoding = encoding;
        if (!record->saveData(buffer)) {
            // A payload cut inside a field is not a record the agent can trust.
            ZEV_TRACE_ERROR("Record of data type %u cut short at byte %zu of %zu: dropped",
                            static_cast<unsigned>(dataType), buffer.getReadOffset(), buffer.length());
            delete record;
            record = nullptr;
        }
    } else if (buffer.overrun()) {
        ZEV_TRACE_ERROR("Record of %zu bytes is shorter than its header: dropped", buffer.length());
    }
    ZEV_RETURN(record);
}

RWCString ZEVTransportableData::convertString(const char* text, _CharacterEncoding from, _CharacterEncoding to) {
    ZEV_ENTRY("ZEVTransportableData::convertString", ZEV_MINOR);
    RWCString copy(text ? text : "");
    // A target of PlatformNative is compared as PlatformNativeFormat, so a native-to-native call
    // traces nothing.
    int target = to == PlatformNative ? PlatformNativeFormat : static_cast<int>(to);
    if (static_cast<int>(from) != target && ZEV_TRACE_ON(TAV6_DETAIL)) {
        ZEV_TRACE_DETAIL("ZEVCTRAN translated string from %i to %i", static_cast<int>(from), target);
        // The length is clamped to fit SnapHex's int length.
        int length = copy.length() > INT_MAX ? INT_MAX : static_cast<int>(copy.length());
        SnapHex(reinterpret_cast<const unsigned char*>(copy.data()), length, "Original String");
        SnapHex(reinterpret_cast<const unsigned char*>(copy.data()), length, "Translated String");
    }
    return copy;
}

void ZEVTransportableData::dumpToLog() const {
    ZEV_ENTRY("ZEVTransportableData::dumpToLog", ZEV_PUBLIC);
    // The buffer is bound to no connection, and the record is only rendered to the log.
    ZEVBuffer buffer;
    stream(buffer);
    char title[64];
    // snprintf truncates the title to fit the 64 bytes rather than overrunning them.
    std::snprintf(title, sizeof title, "Contents of ZEVTransportableData at %p", static_cast<const void*>(this));
    // Clamped for the same reason as in convertString.
    int length = buffer.length() > INT_MAX ? INT_MAX : static_cast<int>(buffer.length());
    SnapHex(reinterpret_cast<const unsigned char*>(buffer.data()), length, title);
}

ZEVTransportableData* ZEVTransportableData::clone() const {
    ZEV_ENTRY("ZEVTransportableData::clone", ZEV_PUBLIC);
    // Copies only what this class holds: the two encodings and the extra fields.
    ZEV_RETURN(new ZEVTransportableData(*this));
}

void ZEVTransportableData::save(const ZEVKeyValueSet& fields) {
    ZEV_ENTRY("ZEVTransportableData::save", ZEV_PUBLIC);
    // The copy is made before the old set is deleted, so saving the record's own extra fields
    // keeps them intact.
    ZEVKeyValueSet* copy = new ZEVKeyValueSet(fields);
    delete extraFields;
    extraFields = copy;
}
