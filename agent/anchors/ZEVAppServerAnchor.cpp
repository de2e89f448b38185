/*
 * Application-server anchor with no key table of its own; isA reports ClassId 32759.
 */
#include "agent/anchors/ZEVAppServerAnchor.h"

ZEVAppServerAnchor::ZEVAppServerAnchor(const char* serverName)
    : ZEVResourceAnchor(ZEVSample::AppServerSampleType, serverName) {}

ZEVAppServerAnchor::ZEVAppServerAnchor(const ZEVAppServerAnchor& other) : ZEVResourceAnchor(other) {}

ZEVAppServerAnchor::~ZEVAppServerAnchor() = default;

RWClassID ZEVAppServerAnchor::isA() const { return ClassId; }

// The caller receives a new heap object built through the copy constructor.
ZEVResourceAnchor* ZEVAppServerAnchor::clone() const { return new ZEVAppServerAnchor(*this); }
