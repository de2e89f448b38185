// One heap analysis that the data collector accepted and the server remembers, so that a
// new collector connection is given it again. The server's list owns its entries (oldest
// first) and reads and changes it under its settings mutex.
#pragma once

#include "agent/appserver/ZEVApplicationServerBase.h"
#include "agent/runtime/ZEVCollectable.h"
#include "platform/rw/RWCString.h"

class ZEVApplicationServerBase::SuccessfulHeapAnalysisCollectionRequest : public ZEVCollectable {
public:
    // Null texts are empty.
    SuccessfulHeapAnalysisCollectionRequest(const char* classes, const char* level)
        : classes(classes ? classes : ""), level(level ? level : "") {}
    const char* getHeapAnalysisClasses() const { return classes.data(); }
    const char* getHeapAnalysisLevel() const { return level.data(); }

private:
    RWCString classes;
    RWCString level;
};
