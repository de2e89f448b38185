/*
 * Binds the shared SETIL request to the 5.x family's table, with root "pmi" and eighteen resource
 * types; the destructor adds nothing.
 */
#include "agent/pmi/EPM50SetInstrumentationLevelRequest.h"

ZEVEPM50DataCollector::EPM50SetInstrumentationLevelRequest::EPM50SetInstrumentationLevelRequest(
    const char* serverName, _ILevel level, _ILType resourceType)
    : EPMSetInstrumentationLevelRequest(Family50, serverName, level, resourceType) {}

ZEVEPM50DataCollector::EPM50SetInstrumentationLevelRequest::~EPM50SetInstrumentationLevelRequest() = default;
