// The least agent the runtime's tests need: the agent object is the environment, and its
// constructor sets the internal-trace level from ZEV_INTERNAL_TRACE.
#pragma once

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVException.h"
#include "platform/services/MOK6.h"

#include <mutex>
#include <string>
#include <vector>

class ZEVAgent : public ZEVAgentEnvironment {
public:
    ZEVAgent() { setInternalTraceLevel(internalTraceLevelFor(MOK6_GetEnv("ZEV_INTERNAL_TRACE", "NO"))); }
    ~ZEVAgent() override = default;
    static ZEVAgent* getAgent() { return static_cast<ZEVAgent*>(getEnvironment()); }
};

// Test agent that also counts quiesce requests (the real agent keeps the environment's).
class QuiesceCountingAgent : public ZEVAgent {
public:
    int startQuiesce(ZEVReturnCode& code) override {
        std::lock_guard<std::mutex> hold(lock);
        quiesceCodes.push_back(static_cast<unsigned>(code));
        return ZEVAgent::startQuiesce(code);
    }
    std::vector<unsigned> codes() {
        std::lock_guard<std::mutex> hold(lock);
        return quiesceCodes;
    }

private:
    std::mutex lock;
    std::vector<unsigned> quiesceCodes;
};

// Records the numbered messages the environment sends while it is alive.
class MessageRecorder {
public:
    struct Message {
        int number;
        std::string p1, p2, p3;
    };
    MessageRecorder() {
        std::lock_guard<std::mutex> hold(lock());
        messages().clear();
        previous = ZEVAgentEnvironment::setMessageHook(&record);
    }
    ~MessageRecorder() { ZEVAgentEnvironment::setMessageHook(previous); }
    std::vector<Message> taken() {
        std::lock_guard<std::mutex> hold(lock());
        return messages();
    }

private:
    static std::mutex& lock() {
        static std::mutex m;
        return m;
    }
    static std::vector<Message>& messages() {
        static std::vector<Message> m;
        return m;
    }
    static void record(const char*, const char*, int, int number, const char* p1, const char* p2,
                       const char* p3) {
        std::lock_guard<std::mutex> hold(lock());
        messages().push_back({number, p1 ? p1 : "", p2 ? p2 : "", p3 ? p3 : ""});
    }
    ZEVAgentEnvironment::MessageHook previous;
};
