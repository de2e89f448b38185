// One console request run in this process, as zevctl would send it. Header only; no state.
#pragma once

#include "platform/framework/ConsoleSession.h"

#include <string>
#include <vector>

namespace zevtest {

// Every line the console session writes for the request line, sent by `who` (root unless
// given); a stream in it ends at once.
inline std::vector<std::string> consoleAnswer(const std::string& line,
                                              const ConsoleIdentity& who = ConsoleIdentity{0, "root"}) {
    std::vector<std::string> lines;
    ConsoleSession::Run(
        line,
        [&](const std::string& text) {
            lines.push_back(text);
            return true;
        },
        [] { return false; }, who);
    return lines;
}

}  // namespace zevtest
