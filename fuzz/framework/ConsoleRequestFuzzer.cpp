// Feeds arbitrary console request lines to the request parser, and checks that every word it
// quotes for zevctl reads back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/framework/ConsoleRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    ConsoleRequest request;
    std::string error;
    bool ok = ParseConsoleRequest(line, request, error);
    if (ok == !error.empty())
        std::abort();  // a verdict comes with a reason exactly when it is a refusal

    if (line.find('\n') == std::string::npos && line.find('\r') == std::string::npos) {
        ConsoleRequest echo;
        std::string quoted = "QUERY T WHERE C EQ " + ConsoleQuoteWord(line);
        bool clean = true;
        for (char c : line) {
            unsigned char u = static_cast<unsigned char>(c);
            if ((u < 0x20 && c != '\t') || u == 0x7f)
                clean = false;
        }
        if (clean && quoted.size() <= CONSOLE_MAX_LINE) {
            if (!ParseConsoleRequest(quoted, echo, error) || echo.predicates.size() != 1 ||
                echo.predicates[0].value != line)
                std::abort();
        }
    }
    return 0;
}
