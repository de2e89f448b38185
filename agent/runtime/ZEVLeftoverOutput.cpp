#include "agent/runtime/ZEVLeftoverOutput.h"

#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

ZEV_TRACE_UNIT("ZEVCLOUT");

namespace {

// Never destroyed: the reader may still run while the process's static objects go.
struct Reader {
    std::mutex mutex;
    std::vector<int> pipes;
    // Wakes the reader's poll when a pipe is added: its read end is polled with the pipes.
    int wake[2] = {-1, -1};
    bool running = false;

    void loop() {
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({wake[0], POLLIN, 0});
            {
                std::lock_guard<std::mutex> hold(mutex);
                for (int fd : pipes) fds.push_back({fd, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0) {
                // Short of memory, say: try again shortly rather than at once, for ever.
                if (errno != EINTR) usleep(100 * 1000);
                continue;
            }
            char buffer[65536];
            if (fds[0].revents != 0) {
                while (read(wake[0], buffer, sizeof buffer) > 0) {
                }
            }
            std::vector<int> ended;
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0) continue;
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) ended.push_back(fds[i].fd);
            }
            if (ended.empty()) continue;
            std::lock_guard<std::mutex> hold(mutex);
            for (int fd : ended) {
                for (std::size_t i = 0; i < pipes.size(); ++i) {
                    if (pipes[i] != fd) continue;
                    pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
                    close(fd);
                    break;
                }
            }
        }
    }
};

Reader& reader() {
    static Reader* const one = new Reader;
    return *one;
}

void* readerThread(void*) {
    reader().loop();
    return nullptr;
}

}  // namespace

void ZEVLeftoverOutput::take(int readEnd) {
    ZEV_ENTRY("ZEVLeftoverOutput::take", ZEV_PUBLIC);
    if (readEnd < 0) return;
    Reader& r = reader();
    std::unique_lock<std::mutex> hold(r.mutex);
    int refused = 0;
    if (!r.running) {
        if (r.wake[0] < 0 && pipe2(r.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
            refused = errno;
        } else {
            refused = ZEVThread::startDetached(&readerThread, nullptr);
            r.running = refused == 0;
        }
    }
    if (refused != 0 || static_cast<int>(r.pipes.size()) >= MaxPipes) {
        hold.unlock();
        // The writers left now meet a closed pipe: the lesser harm than holding the agent's
        // descriptors without bound, or a thread per pipe.
        ZEV_TRACE_ERROR("Output left to processes of an ended program is closed: %s",
                        refused != 0 ? "no thread reads it" : "too many such outputs are held");
        close(readEnd);
        return;
    }
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    r.pipes.push_back(readEnd);
    const char one = 1;
    ssize_t ignored = write(r.wake[1], &one, 1);
    (void)ignored;
    return;
}

int ZEVLeftoverOutput::held() {
    Reader& r = reader();
    std::lock_guard<std::mutex> hold(r.mutex);
    return static_cast<int>(r.pipes.size());
}
