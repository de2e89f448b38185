// The base of every record exchanged with the in-JVM data collector: requests and responses
// (data type 1) and samples (data type 2). A record is a set of numbered numeric fields
// (signed 64-bit) and string fields, plus optional extra fields sent after them. The base
// holds no field values: each subclass stores the fields it knows and answers for them
// through the virtual operations below; the base turns any record into the wire layout of
// ZEVBuffer and back.
//
// Null values are not sent: a numeric value is null when valueIsNull says so (0 here, -1 for
// samples) and a string when it is empty. Extra fields are always sent, last, in the set's
// iteration order.
//
// A received payload is refused as a whole (buildFromBuffer answers null) when it is
// shorter than its header or ends inside a field.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

#include <cstddef>
#include <memory>
#include <string_view>

class ZEVBuffer;
class ZEVKeyValueSet;
class ZEVSocketConnection;
struct ZEVBufferFieldRun;

class ZEVTransportableData : public ZEVCollectable {
public:
    // Both come off the wire: a fixed underlying type makes any received value representable.
    enum _DataType : int { Transportable = 0, Request = 1, Sample = 2 };
    // Character encodings by small id; 0 is the agent's own. As a conversion target, 2
    // stands for the platform's native encoding.
    enum _CharacterEncoding : int { NativeEncoding = 0, PlatformNative = 2 };

    static const RWClassID ClassId = 32757;
    // The agent's own character encoding; never changed.
    static const int PlatformNativeFormat;

    ZEVTransportableData();
    ZEVTransportableData(const ZEVTransportableData& other);
    ZEVTransportableData& operator=(const ZEVTransportableData& other);
    ~ZEVTransportableData() override;

    RWClassID isA() const override { return ClassId; }

    virtual int getNumNumericKeys() const;
    virtual int getNumStringKeys() const;
    // Fill the caller's array (of getNum...Keys entries) with the key ids in sending order.
    virtual void numericKeys(int* keys) const;
    virtual void stringKeys(int* keys) const;
    // The record header's start: the outgoing encoding and the data type, 16 bits each.
    // Subclasses append their 32-bit request or sample type.
    virtual void streamID(ZEVBuffer& buffer) const;
    // Every non-null field of the record, then every extra field.
    virtual void streamData(ZEVBuffer& buffer) const;
    // Fills the record from a PMI row; answers the bytes of its texts passed over by a bound
    // (none here).
    virtual std::size_t buildFromDataString(const char* text);
    virtual long long getNumericValueForStream(unsigned key) const;
    virtual int valueIsNull(long long value) const;
    virtual int valueIsNull(const RWCString& text) const;
    virtual void stream(ZEVBuffer& buffer) const;
    virtual _DataType getDataType() const;
    virtual void saveNumericData(int key, long long value);
    virtual long long getNumericData(int key) const;
    // The record's fields as parallel arrays allocated here; release them with
    // freeDataArrays. Pointers are null for a count of 0.
    virtual void getDataArrays(int& numericCount, int& stringCount, int** numericKeyArray,
                               long long** numericValueArray, int** stringKeyArray,
                               RWCString** stringValueArray) const;
    // Sends the record as one frame; the code of ZEVSocketConnection::Send.
    virtual unsigned send(ZEVSocketConnection& connection) const;
    virtual void saveStringData(int key, const char* text);
    virtual RWCString getStringData(int key) const;
    // The text getStringData would answer, without a copy, where the class keeps it stored
    // (true, the view valid until the text changes; a stored text holds no zero byte); false
    // (the default) where getStringData must be asked. A class that answers here and computes a text in getStringData answers
    // false for that key, and so does one that calls a nonempty text null (valueIsNull).
    virtual bool storedStringData(int key, std::string_view& text) const;
    virtual ZEVTransportableData* clone() const;
    // Replaces the extra fields by a deep copy of the set.
    virtual void save(const ZEVKeyValueSet& extraFields);

    static void freeDataArrays(int numericCount, int stringCount, int* numericKeyArray,
                               long long* numericValueArray, int* stringKeyArray,
                               RWCString* stringValueArray);

    // Decodes every remaining field of the buffer into this record. Answers false when the
    // buffer ended inside a field (what was read before stays stored).
    bool saveData(ZEVBuffer& buffer);
    // A new record rebuilt from a received payload, or null; the caller owns it. A sample's
    // texts keep at most ZEVSample::MaxReceivedTextLength bytes each; the buffer counts the
    // bytes passed over (ZEVBuffer::textBytesCut).
    static ZEVTransportableData* buildFromBuffer(ZEVBuffer& buffer);
    // Texts are never converted: a copy, traced when the encodings differ.
    static RWCString convertString(const char* text, _CharacterEncoding from, _CharacterEncoding to);
    // Hex dump of the record's encoded bytes into the trace.
    void dumpToLog() const;

    int getIncomingEncoding() const { return incomingEncoding; }
    int getOutgoingEncoding() const { return outgoingEncoding; }
    // The extra fields, or null.
    const ZEVKeyValueSet* getExtraFields() const { return extraFields; }

protected:
    // Stores the decoded fields of a run of the buffer, in order, as saveNumericData and
    // saveStringData would one by one (a text up to its first zero byte); what saveData's
    // untraced road does. A class may store them in one pass.
    virtual void saveFields(const ZEVBufferFieldRun& run);
    // The C string saveStringData is given for a received text of `length` bytes: the bytes
    // where they lie when a zero byte follows them, else a copy made in `copy`.
    static const char* receivedText(const char* text, std::size_t length, RWCString& copy) {
        if (text[length] == '\0')
            return text;
        copy = RWCString(text, length);
        return copy.data();
    }

    // The numeric fields streamData's staged road sends, in sending order with the null ones
    // left out: their keys and values into arrays of getNumNumericKeys() entries; answers
    // how many. The fields numericKeys, getNumericValueForStream and valueIsNull give one by
    // one; a class that holds them all itself may answer in one pass.
    virtual std::size_t streamedNumericFields(int* keys, long long* values) const;

    // Copies of texts a class computes rather than stores, made only for such a class: room
    // for `count` of them, kept while the record's fields are written.
    class TextCopies {
    public:
        explicit TextCopies(std::size_t count) : count(count) {}
        RWCString& at(std::size_t i);

    private:
        std::unique_ptr<RWCString[]> items;
        std::size_t count;
    };
    // True while streamID writes its line about the encoding to the trace (its component's
    // detail tracing is on); an encoder that writes the header itself leaves it to streamID
    // then.
    static bool streamIDTraces();
    // The text streamData sends for a string key: the stored text (storedStringData), or
    // getStringData's answer kept in copy `i` of `copies`. False when the key sends none.
    bool textToSend(int key, std::string_view& text, TextCopies& copies, std::size_t i) const;

private:
    // streamData's two roads: through the data arrays and the buffer's traced primitives, or
    // staged from the key lists and appended to the buffer at once.
    void streamFieldsStepByStep(ZEVBuffer& buffer) const;
    void streamFieldsDirect(ZEVBuffer& buffer) const;
    // visit(key, &number, null) or visit(key, null, text) for each extra field, in order.
    template <class Visit>
    void forEachExtraField(Visit visit) const;

    int incomingEncoding;
    int outgoingEncoding;
    ZEVKeyValueSet* extraFields;
};
