/*
 * Binds the shared SETIL request to the 4.0 family's table, with root "pmi" and thirteen resource
 * types; the destructor adds nothing.
 */
#include "agent/pmi/EPM40SetInstrumentationLevelRequest.h"

ZEVEPM40DataCollector::EPM40SetInstrumentationLevelRequest::EPM40SetInstrumentationLevelRequest(
    const char* serverName, _ILevel level, _ILType resourceType)
    : EPMSetInstrumentationLevelRequest(Family40, serverName, level, resourceType) {}

ZEVEPM40DataCollector::EPM40SetInstrumentationLevelRequest::~EPM40SetInstrumentationLevelRequest() = default;
