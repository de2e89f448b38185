/*
 * Answers the process environment when it implements this source, else null.
 */
#include "agent/config/ZEVConfigSource.h"

#include "agent/runtime/ZEVAgentEnvironment.h"

ZEVConfigSource* ZEVConfigSource::current() {
    return dynamic_cast<ZEVConfigSource*>(ZEVAgentEnvironment::getEnvironment());
}
