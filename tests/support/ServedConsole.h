// The agent's console served in the test's own process, on a socket in a folder of the test's
// own, as the agent's main serves it: a thread of the test accepts its clients for as long as
// the object lives. Clients reach it with SocketText.h. Header only.
#pragma once

#include "platform/framework/ConsoleServer.h"
#include "tests/support/SocketText.h"
#include "tests/support/TemporaryFolder.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace zevtest {

class ServedConsole {
public:
    // A console whose clients have `clientLimitMs` for their request line and each answer
    // line. started() tells whether it serves, error() why not.
    explicit ServedConsole(int clientLimitMs = ConsoleServer::DefaultClientTimeoutMs) : console_(clientLimitMs) {
        dir_ = makeTemporaryFolder("zevconsole", SocketName);
        if (dir_.empty()) {
            error_ = "no folder for the console's socket";
            return;
        }
        path_ = dir_ + "/" + SocketName;
        started_ = console_.Start(path_, error_);
        if (started_)
            acceptor_ = std::thread([this] {
                while (!stopping_) {
                    if (paused_) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                    // As the agent's main loop: the socket is left alone while accepting pauses.
                    const int pause = console_.AcceptPauseMs();
                    if (pause > 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(pause, 50)));
                        continue;
                    }
                    pollfd p{console_.ListenFd(), POLLIN, 0};
                    if (::poll(&p, 1, 50) > 0) console_.AcceptOne();
                }
            });
    }
    // Stops accepting, then the console, which waits for the clients it serves: whatever holds
    // their answers back must be let go first.
    ~ServedConsole() {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        console_.Stop();
        if (!dir_.empty()) ::rmdir(dir_.c_str());
    }
    ServedConsole(const ServedConsole&) = delete;
    ServedConsole& operator=(const ServedConsole&) = delete;

    bool started() const { return started_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // While paused, clients connect but none is accepted: they queue as a burst does.
    void pause(bool paused) { paused_ = paused; }

private:
    static constexpr const char* SocketName = "console.sock";
    ConsoleServer console_;
    std::string dir_;
    std::string path_;
    std::string error_;
    bool started_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> paused_{false};
    std::thread acceptor_;
};

}  // namespace zevtest
