/*
 * Implements the pairs and the owning hash table declared in the header. Pairs hash and compare by
 * key id alone, so a bare ZEVKeyValuePair probe is enough for find. clone lets copying duplicate
 * each pair with its own type. The assignment and the destructor delete the owned pairs with
 * clearAndDestroy.
 */
#include "agent/runtime/ZEVKeyValueSet.h"

#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWHashTableIterator.h"

ZEV_TRACE_UNIT("ZEVCKYST");

bool ZEVKeyValueSet::ZEVKeyValuePair::isEqual(const RWCollectable* other) const {
    // The class id check keeps other collectables from being cast. String and numeric pairs
    // inherit this isA, so both kinds match.
    if (!other || other->isA() != ClassId)
        return false;
    return static_cast<const ZEVKeyValuePair*>(other)->key_ == key_;
}

ZEVKeyValueSet::ZEVKeyValuePair* ZEVKeyValueSet::KeyValuePairString::clone() {
    return new KeyValuePairString(*this);
}

ZEVKeyValueSet::ZEVKeyValuePair* ZEVKeyValueSet::KeyValuePairNumeric::clone() {
    return new KeyValuePairNumeric(*this);
}

ZEVKeyValueSet::ZEVKeyValueSet() : RWHashTable(RWCollection::DEFAULT_CAPACITY) {}

ZEVKeyValueSet::ZEVKeyValueSet(const ZEVKeyValueSet& other)
    : RWHashTable(RWCollection::DEFAULT_CAPACITY) {
    ZEV_ENTRY("ZEVKeyValueSet copy constructor", ZEV_PUBLIC);
    insertClonesOf(other);
}

ZEVKeyValueSet& ZEVKeyValueSet::operator=(const ZEVKeyValueSet& other) {
    if (this != &other) {
        // The old pairs are deleted before the copies go in, so the set never holds both.
        clearAndDestroy();
        insertClonesOf(other);
    }
    return *this;
}

ZEVKeyValueSet::~ZEVKeyValueSet() {
    clearAndDestroy();
}

void ZEVKeyValueSet::insertClonesOf(const ZEVKeyValueSet& other) {
    // The iterator only reads the table it walks.
    RWHashTableIterator next(const_cast<ZEVKeyValueSet&>(other));
    while (RWCollectable* item = next()) {
        ZEVKeyValuePair* copy = static_cast<ZEVKeyValuePair*>(item)->clone();
        // A bare pair clones to null and is skipped rather than inserted.
        if (copy)
            insert(copy);
    }
}

void ZEVKeyValueSet::defineKeyValuePair(int key, const char* text) {
    KeyValuePairString* pair = new KeyValuePairString(key, text ? text : "");
    if (pair)
        insert(pair);
}

void ZEVKeyValueSet::defineKeyValuePair(int key, long long value) {
    KeyValuePairNumeric* pair = new KeyValuePairNumeric(key, value);
    if (pair)
        insert(pair);
}

ZEVKeyValueSet::ZEVKeyValuePair* ZEVKeyValueSet::find(int key) {
    ZEV_ENTRY("ZEVKeyValueSet::find", ZEV_MINOR);
    // The probe carries only the key id, which is all that hash and isEqual read; it lives only
    // for this call.
    ZEVKeyValuePair probe(key);
    ZEV_RETURN(static_cast<ZEVKeyValuePair*>(RWHashTable::find(&probe)));
}

RWIterator* ZEVKeyValueSet::createIterator() {
    return new RWHashTableIterator(*this);
}
