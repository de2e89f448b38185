#pragma once
#include <functional>
#include <string>

#include "platform/framework/ConsoleRequest.h"

// Runs one console request against the framework and writes the answer line by line.
// Every answer ends with a line beginning "OK" or "ERROR"; a stream ends with "END". A
// request that fails, however malformed, only produces its ERROR line.
class ConsoleSession {
public:
    // Writes one line (without its line end); false once the client is gone.
    using Writer = std::function<bool(const std::string& line)>;
    // False once a stream should end (client gone or agent stopping).
    using StillWanted = std::function<bool()>;

    static void Run(const std::string& line, const Writer& write, const StillWanted& wanted);
    static void Run(const ConsoleRequest& request, const Writer& write,
                    const StillWanted& wanted);
};
