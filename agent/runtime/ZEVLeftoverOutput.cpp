#include "agent/runtime/ZEVLeftoverOutput.h"

#include "agent/runtime/ZEVThread.h"
#include "agent/runtime/ZEVTrace.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

ZEV_TRACE_UNIT("ZEVCLOUT");

namespace {

// The links of other processes' descriptors heldOutputs looks at, at most: the host's process
// table is not the agent's to bound, and the shut-down that asks waits for the answer.
const long MostLinksLookedAt = 200000;

std::string errorWords(int errorNumber) {
    char buffer[128];
    return strerror_r(errorNumber, buffer, sizeof buffer);
}

// One output held: its read end and the program that left it.
struct Pipe {
    int fd;
    std::string program;
    int processId;
};

// Never destroyed: the reader may still run while the process's static objects go.
struct Reader {
    std::mutex mutex;
    std::vector<Pipe> pipes;
    // Wakes the reader's poll when a pipe is added: its read end is polled with the pipes.
    int wake[2] = {-1, -1};
    bool running = false;

    // Starts the reader: "" once it runs, else why it could not.
    std::string start();

    void loop() {
        std::vector<pollfd> fds;
        for (;;) {
            fds.clear();
            fds.push_back({wake[0], POLLIN, 0});
            {
                std::lock_guard<std::mutex> hold(mutex);
                for (const Pipe& pipe : pipes)
                    fds.push_back({pipe.fd, POLLIN, 0});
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
                auto at = std::find_if(pipes.begin(), pipes.end(),
                                       [fd](const Pipe& pipe) { return pipe.fd == fd; });
                if (at == pipes.end())
                    continue;
                pipes.erase(at);
                close(fd);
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

std::string Reader::start() {
    if (wake[0] < 0 && pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return "no pipe could be made to wake its reader: " + errorWords(errno);
    const int refused = ZEVThread::startDetached(&readerThread, nullptr);
    if (refused != 0)
        return "no thread could be made to read it: " + errorWords(refused);
    running = true;
    return std::string();
}

// The descriptors the process has open, or -1 (errno set) when they cannot be counted.
long descriptorsOpen() {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return -1;
    long count = 0;
    while (const dirent* entry = readdir(folder))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(folder);
    // The folder's own descriptor is not the agent's.
    return count - 1;
}

// Why one more output may not be held: the agent's free descriptors would fall under what it
// keeps for its own work. "" when it may be held. `held` counts the pipes held now.
std::string shortOfDescriptors(std::size_t held) {
    struct rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::string();
    const long most = static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
    long open = descriptorsOpen();
    if (open < 0) {
        if (errno == EMFILE || errno == ENFILE)
            return "the agent has no descriptor left";
        // Without the count the pipes held stand for it (the one handed over among them).
        open = static_cast<long>(held) + 1;
    }
    const int reserve = ZEVLeftoverOutput::reserve(most);
    if (most - open >= reserve)
        return std::string();
    return "the agent has " + std::to_string(most > open ? most - open : 0) +
           " free descriptors of its limit of " + std::to_string(most) + ", fewer than the " +
           std::to_string(reserve) + " it keeps for its own work";
}

// The inode of a pipe named by a descriptor's link ("pipe:[123]"), or 0.
ino_t pipeInode(const char* link) {
    if (std::strncmp(link, "pipe:[", 6) != 0)
        return 0;
    char* end = nullptr;
    const unsigned long long inode = std::strtoull(link + 6, &end, 10);
    return end && *end == ']' ? static_cast<ino_t>(inode) : 0;
}

// Adds to `held` the processes other than this one that hold a pipe of `inodes` (inode, index
// into held), looking at at most MostLinksLookedAt descriptors.
void findHolders(const std::vector<std::pair<ino_t, std::size_t>>& inodes,
                 std::vector<ZEVLeftoverOutput::Held>& held) {
    DIR* processes = opendir("/proc");
    if (!processes)
        return;
    const int self = static_cast<int>(getpid());
    long looked = 0;
    while (const dirent* process = readdir(processes)) {
        if (looked >= MostLinksLookedAt)
            break;
        char* end = nullptr;
        const long id = std::strtol(process->d_name, &end, 10);
        if (id <= 0 || *end != '\0' || id == self)
            continue;
        const std::string fdFolder = std::string("/proc/") + process->d_name + "/fd";
        const int folderFd = open(fdFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            continue;
        DIR* descriptors = fdopendir(folderFd);
        if (!descriptors) {
            close(folderFd);
            continue;
        }
        while (const dirent* descriptor = readdir(descriptors)) {
            if (descriptor->d_name[0] == '.' || ++looked > MostLinksLookedAt)
                continue;
            char link[64];
            const ssize_t length = readlinkat(folderFd, descriptor->d_name, link, sizeof link - 1);
            if (length <= 0)
                continue;
            link[length] = '\0';
            const ino_t inode = pipeInode(link);
            if (inode == 0)
                continue;
            for (const auto& pipe : inodes) {
                std::vector<int>& holders = held[pipe.second].holders;
                if (pipe.first == inode && std::find(holders.begin(), holders.end(), id) == holders.end())
                    holders.push_back(static_cast<int>(id));
            }
        }
        closedir(descriptors);
    }
    closedir(processes);
}

}  // namespace

int ZEVLeftoverOutput::reserve(long limit) {
    return static_cast<int>(std::clamp<long>(limit / 8, MinReserve, MaxReserve));
}

void ZEVLeftoverOutput::take(int readEnd, const char* program, int processId) {
    ZEV_ENTRY_TRACE_ONLY("ZEVLeftoverOutput::take", ZEV_PUBLIC);
    if (readEnd < 0) return;
    Reader& r = reader();
    std::unique_lock<std::mutex> hold(r.mutex);
    std::string refusal = r.running ? std::string() : r.start();
    if (refusal.empty())
        refusal = shortOfDescriptors(r.pipes.size());
    if (!refusal.empty()) {
        hold.unlock();
        // The writers left now meet a closed pipe: the lesser harm than an agent with no
        // descriptor for its own work, or a thread per pipe.
        ZEV_TRACE_ERROR(
            "The output of %s (process %i) is closed while processes it started may still write to it, "
            "which then end: %s",
            program ? program : "", processId, refusal.c_str());
        close(readEnd);
        return;
    }
    fcntl(readEnd, F_SETFL, fcntl(readEnd, F_GETFL) | O_NONBLOCK);
    r.pipes.push_back({readEnd, program ? program : "", processId});
    const char one = 1;
    ssize_t ignored = write(r.wake[1], &one, 1);
    (void)ignored;
}

int ZEVLeftoverOutput::held() {
    Reader& r = reader();
    std::lock_guard<std::mutex> hold(r.mutex);
    return static_cast<int>(r.pipes.size());
}

std::vector<ZEVLeftoverOutput::Held> ZEVLeftoverOutput::heldOutputs() {
    ZEV_ENTRY_TRACE_ONLY("ZEVLeftoverOutput::heldOutputs", ZEV_PUBLIC);
    std::vector<Held> held;
    std::vector<std::pair<ino_t, std::size_t>> inodes;
    {
        Reader& r = reader();
        std::lock_guard<std::mutex> hold(r.mutex);
        for (const Pipe& pipe : r.pipes) {
            auto at = std::find_if(held.begin(), held.end(), [&pipe](const Held& one) {
                return one.processId == pipe.processId && one.program == pipe.program;
            });
            if (at == held.end())
                at = held.insert(held.end(), Held{pipe.program, pipe.processId, {}});
            struct stat status;
            if (fstat(pipe.fd, &status) == 0)
                inodes.emplace_back(status.st_ino, static_cast<std::size_t>(at - held.begin()));
        }
    }
    if (!inodes.empty())
        findHolders(inodes, held);
    for (Held& one : held)
        std::sort(one.holders.begin(), one.holders.end());
    return held;
}
