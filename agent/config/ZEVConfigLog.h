// Numbered messages of the configuration go to the environment's message log. Without an
// environment (a bare unit under test) there is no log and the message is dropped.
#pragma once

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEV_Log.h"

// kind is LogMessage or LogError; the message's parameters follow the number.
#define ZEV_CONFIG_LOG(kind, function, number, ...)                                                \
    do {                                                                                           \
        if (ZEVAgentEnvironment* zevConfigEnv_ = ZEVAgentEnvironment::getEnvironment())            \
            zevConfigEnv_->getLog()->kind(__FILE__, (function), __LINE__, (number), __VA_ARGS__);  \
    } while (0)
