/*
 * Lets an RWCString sit in collections. The collectable hash, equality and ordering go to the
 * string's own versions when the other object is also an RWCollectableString.
 */
#include "platform/rw/RWCollectableString.h"

RWCollectableString::~RWCollectableString() = default;

RWCollectable* RWCollectableString::newSpecies() const {
    return new RWCollectableString();
}

RWCollectable* RWCollectableString::copy() const {
    return new RWCollectableString(*this);
}

int RWCollectableString::compareTo(const RWCollectable* other) const {
    // dynamic_cast also accepts subclasses; any other kind falls to the base compareTo.
    auto s = dynamic_cast<const RWCollectableString*>(other);
    if (!s)
        return RWCollectable::compareTo(other);
    return RWCString::compareTo(static_cast<const RWCString&>(*s));
}

unsigned RWCollectableString::hash() const {
    return RWCString::hash();
}

bool RWCollectableString::isEqual(const RWCollectable* other) const {
    auto s = dynamic_cast<const RWCollectableString*>(other);
    return s && static_cast<const RWCString&>(*this) == static_cast<const RWCString&>(*s);
}
