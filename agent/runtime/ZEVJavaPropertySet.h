// The properties of a file, in the order they were added; the set owns them. Properties
// with the same key are all kept; findProp answers the first.
#pragma once

#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWSlistCollectables.h"

class RWIterator;
class ZEVJavaProperty;
class ZEVPropertiesFile;

class ZEVJavaPropertySet : public RWSlistCollectables {
public:
    ZEVJavaPropertySet() = default;
    ~ZEVJavaPropertySet() override;
    ZEVJavaPropertySet(const ZEVJavaPropertySet&) = delete;
    ZEVJavaPropertySet& operator=(const ZEVJavaPropertySet&) = delete;

    // A new iterator over the properties in list order; the caller deletes it.
    RWIterator* getIterator();
    // Adds a copy of every property of the file: OK at its end, else the code of the read.
    unsigned createFrom(ZEVPropertiesFile& file);
    // The first property of this key, or null; the set keeps it.
    ZEVJavaProperty* findProp(const char* key);
    // 1 when some property of the set holds a credential.
    int holdsCredential();
};
