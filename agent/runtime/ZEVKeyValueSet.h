// Extra keyed values a record can carry beyond its own numbered fields. Each pair holds a
// text or a signed 64-bit number under an integer key id (the numbering of the record's
// fields). The set is a 64-bucket hash table keyed by the key id that owns its pairs.
//
// Defining a key id twice keeps both pairs; find answers the one defined first. Iteration
// walks buckets 0 to 63 (key id modulo 64), each in the order of definition.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"
#include "platform/rw/RWHashTable.h"

class RWIterator;

class ZEVKeyValueSet : public RWHashTable {
public:
    class ZEVKeyValuePair : public ZEVCollectable {
    public:
        enum _Type { StringValue = 0, NumericValue = 1, NoValue = 2 };
        static const RWClassID ClassId = 32675;

        explicit ZEVKeyValuePair(int key) : key_(key) {}
        ZEVKeyValuePair(const ZEVKeyValuePair& other) = default;
        ZEVKeyValuePair& operator=(const ZEVKeyValuePair& other) = default;
        ~ZEVKeyValuePair() override = default;

        RWClassID isA() const override { return ClassId; }
        unsigned hash() const override { return static_cast<unsigned>(key_); }
        // Equal to any pair of the same key id, whatever the kind of value.
        bool isEqual(const RWCollectable* other) const override;

        virtual _Type getKeyType() const { return NoValue; }
        virtual long long getIntValue() { return -1; }
        virtual const char* getStringValue() { return nullptr; }
        // A new copy owned by the caller; a bare pair (a search probe) answers null.
        virtual ZEVKeyValuePair* clone() { return nullptr; }

        int getKey() const { return key_; }

    private:
        int key_;
    };

    class KeyValuePairString : public ZEVKeyValuePair {
    public:
        KeyValuePairString(int key, const char* text) : ZEVKeyValuePair(key), value_(text) {}
        KeyValuePairString(const KeyValuePairString& other) = default;
        KeyValuePairString& operator=(const KeyValuePairString& other) = default;

        _Type getKeyType() const override { return StringValue; }
        const char* getStringValue() override { return value_.data(); }
        ZEVKeyValuePair* clone() override;

    private:
        RWCString value_;
    };

    class KeyValuePairNumeric : public ZEVKeyValuePair {
    public:
        KeyValuePairNumeric(int key, long long value) : ZEVKeyValuePair(key), value_(value) {}
        KeyValuePairNumeric(const KeyValuePairNumeric& other) = default;
        KeyValuePairNumeric& operator=(const KeyValuePairNumeric& other) = default;

        _Type getKeyType() const override { return NumericValue; }
        long long getIntValue() override { return value_; }
        ZEVKeyValuePair* clone() override;

    private:
        long long value_;
    };

    ZEVKeyValueSet();
    // A deep copy: a clone of every pair, inserted in the other set's iteration order.
    ZEVKeyValueSet(const ZEVKeyValueSet& other);
    // Replaces every pair by a clone of the other set's pairs.
    ZEVKeyValueSet& operator=(const ZEVKeyValueSet& other);
    ~ZEVKeyValueSet() override;

    void defineKeyValuePair(int key, const char* text);
    void defineKeyValuePair(int key, long long value);

    using RWHashTable::find;
    // The first pair defined under the key id, or null; the set keeps it.
    ZEVKeyValuePair* find(int key);

    // A new iterator over the pairs; the caller deletes it. The set must not change while
    // the iterator is in use.
    RWIterator* createIterator();

private:
    void insertClonesOf(const ZEVKeyValueSet& other);
};
