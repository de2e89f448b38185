/*
 * Binds the shared SETIL request to the 3.5 family's table, with root "epm" and nine resource
 * types; the destructor adds nothing.
 */
#include "agent/pmi/EPM35SetInstrumentationLevelRequest.h"

ZEVEPM35DataCollector::EPM35SetInstrumentationLevelRequest::EPM35SetInstrumentationLevelRequest(
    const char* serverName, _ILevel level, _ILType resourceType)
    : EPMSetInstrumentationLevelRequest(Family35, serverName, level, resourceType) {}

ZEVEPM35DataCollector::EPM35SetInstrumentationLevelRequest::~EPM35SetInstrumentationLevelRequest() = default;
