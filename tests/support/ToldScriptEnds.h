// What the watchers of scripts (ZEVSystemCommand::Watcher) were told: how each script ended, in
// words ("it ended with exit status 1"), and what it last said. The watchers hold what they write
// in shared ownership, so a script reaped after a test has gone on writes into nothing of the
// test's frames. Header only, for test programs that link the agent's runtime; thread-safe.
#pragma once

#include "agent/runtime/ZEVSystemCommand.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zevtest {

class ToldScriptEnds {
public:
    ZEVSystemCommand::Watcher watcher() const {
        std::shared_ptr<State> into = state_;
        return [into](const ZEVSystemCommand::End& end) {
            std::lock_guard<std::mutex> hold(into->mutex);
            into->told.emplace_back(ZEVSystemCommand::describeEnd("it", end.waitStatus).data());
            into->said.emplace_back(end.lastWords.data());
        };
    }
    std::vector<std::string> told() const {
        std::lock_guard<std::mutex> hold(state_->mutex);
        return state_->told;
    }
    std::vector<std::string> said() const {
        std::lock_guard<std::mutex> hold(state_->mutex);
        return state_->said;
    }

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> told;
        std::vector<std::string> said;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace zevtest
