/*
 * Builds and searches an owning list of ZEVJavaProperty objects read from a properties file.
 * createFrom appends a copy of each property that getNextProp returns until the read code is no
 * longer OK. findProp and holdsCredential walk that list, and the destructor deletes every
 * element.
 */
#include "agent/runtime/ZEVJavaPropertySet.h"

#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

ZEV_TRACE_UNIT("ZEVCPRFI");

ZEVJavaPropertySet::~ZEVJavaPropertySet() {
    ZEV_ENTRY("ZEVJavaPropertySet destructor", ZEV_MINOR);
    clearAndDestroy();
}

RWIterator* ZEVJavaPropertySet::getIterator() {
    ZEV_ENTRY("ZEVJavaPropertySet::getIterator", ZEV_MINOR);
    return new RWSlistCollectablesIterator(*this);
}

unsigned ZEVJavaPropertySet::createFrom(ZEVPropertiesFile& file) {
    ZEV_ENTRY("ZEVJavaPropertySet::createFrom", ZEV_MINOR);
    ZEVReturnCode rc;
    while (rc.OK()) {
        ZEVJavaProperty property = file.getNextProp(rc);
        if (rc.OK()) {
            ZEVJavaProperty* copy = new ZEVJavaProperty(property);
            if (copy)
                append(copy);
        }
    }
    // The end of the file is the normal stop, so it is reported as success; any other code is
    // returned as it is.
    if (rc == ZEVReturnCode::EndFileEncountered)
        rc = ZEVReturnCode::Success;
    ZEV_RETURN(static_cast<unsigned>(rc));
}

ZEVJavaProperty* ZEVJavaPropertySet::findProp(const char* key) {
    ZEV_ENTRY("ZEVJavaPropertySet::findProp", ZEV_MINOR);
    // find compares with isEqual, which looks at keys only, so the probe's empty value never
    // matters.
    ZEVJavaProperty probe(key, "");
    ZEV_RETURN(static_cast<ZEVJavaProperty*>(find(&probe)));
}

int ZEVJavaPropertySet::holdsCredential() {
    RWSlistCollectablesIterator next(*this);
    while (RWCollectable* item = next()) {
        if (static_cast<ZEVJavaProperty*>(item)->isCredential())
            return 1;
    }
    return 0;
}
