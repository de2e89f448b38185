// zevctl: the command-line client of the agent's local console.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/framework/ConsoleRequest.h"
#include "platform/framework/ConsoleServer.h"

namespace {

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: zevctl [--socket PATH] [--verbose] REQUEST [ARGUMENTS ...]\n"
                 "       zevctl --help | --version\n"
                 "\n"
                 "Sends one request to the local console of a running zevagent and prints the\n"
                 "answer. The socket is PATH, else $ZEV_CONSOLE_SOCKET, else zevagent.sock in\n"
                 "$VUAXO_LOG_PATH (or in the working directory). Arguments are sent as words;\n"
                 "an argument with blanks stays one word. With -v or --verbose, ACTION also\n"
                 "prints the command's raw MESSAGE line.\n"
                 "\n%s\n"
                 "Examples:\n"
                 "  zevctl TABLES\n"
                 "  zevctl HELP ACTIONS\n"
                 "  zevctl QUERY ZEV.ZEVAPPSRV WHERE SERVER_NAM EQ server1\n"
                 "  zevctl QUERY ZEVAPPSRV SUBNODE=shop:demo:ZEV5 FORMAT=PRINTSELF\n"
                 "  zevctl STREAM ZEVASERR\n"
                 "  zevctl ACTION shop:demo:ZEV5 admin JVMSTAT Type=CTMHG   # Type= replaces the set of\n"
                 "                                     # collections: this is the demo server1's set\n"
                 "\n"
                 "Exit status: 0 when the agent answered OK (or a stream ended), 1 when it\n"
                 "answered ERROR, 2 when the request could not be sent, 3 when an ACTION's\n"
                 "command answered a RESULT code other than 0.\n",
                 ConsoleUsage().c_str());
}

// The request line: words quoted as needed, except a raw command text at the end.
std::string requestLine(int argc, char** argv, int first) {
    int rawAfter = 0;
    for (std::size_t i = 0; i < ConsoleKeywordCount; ++i)
        if (strcasecmp(argv[first], ConsoleKeywords[i].word) == 0)
            rawAfter = ConsoleKeywords[i].rawTailAfter;
    std::string line;
    for (int i = first; i < argc; ++i) {
        if (!line.empty())
            line += ' ';
        bool raw = rawAfter > 0 && i - first >= rawAfter;
        line += raw ? std::string(argv[i]) : ConsoleQuoteWord(argv[i]);
    }
    return line;
}

// What to do when the socket may not be reached: the agent's user owns it, so run as that user.
std::string accessHint(const std::string& path) {
    struct stat socketFile {};
    if (::lstat(path.c_str(), &socketFile) != 0 || socketFile.st_uid == ::geteuid())
        return "the socket, or a folder on its path, is closed to this user: run zevctl as the user the agent runs as";
    std::string owner = "user id " + std::to_string(socketFile.st_uid);
    if (const passwd* account = ::getpwuid(socketFile.st_uid))
        owner = "user " + std::string(account->pw_name) + " (" + owner + ")";
    return "the socket belongs to " + owner + ", not to this user: run zevctl as that user";
}

// What a file that is no socket is, in a few words.
const char* fileKind(mode_t mode) {
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "another kind of file";
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string path;
    bool verbose = false;
    int first = 1;
    while (first < argc && argv[first][0] == '-') {
        std::string option = argv[first];
        if (option == "--help" || option == "-h") {
            usage(stdout);
            return 0;
        }
        if (option == "--version") {
            std::printf("zevctl %s\n", ZEVCTL_VERSION);
            return 0;
        }
        if (option == "--verbose" || option == "-v") {
            verbose = true;
            ++first;
            continue;
        }
        if (option == "--socket") {
            if (first + 1 >= argc || argv[first + 1][0] == '\0') {
                std::fprintf(stderr, "zevctl: --socket needs a value: the path of the agent's console socket\n");
                usage(stderr);
                return 2;
            }
            path = argv[first + 1];
            first += 2;
            continue;
        }
        std::fprintf(stderr, "zevctl: unknown option %s\n", option.c_str());
        usage(stderr);
        return 2;
    }
    if (first >= argc) {
        usage(stderr);
        return 2;
    }
    if (path.empty())
        path = ConsoleServer::DefaultPath();
    std::string line = requestLine(argc, argv, first);
    if (line.size() > CONSOLE_MAX_LINE) {
        std::fprintf(stderr, "zevctl: request longer than %zu characters\n", CONSOLE_MAX_LINE);
        return 2;
    }

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        std::fprintf(stderr, "zevctl: socket path too long: %s\n", path.c_str());
        return 2;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int error = errno;
        // Something else than a socket lies at the path: no agent can serve it, whatever runs.
        struct stat found {};
        if (error == ECONNREFUSED && ::stat(path.c_str(), &found) == 0 && !S_ISSOCK(found.st_mode)) {
            std::fprintf(stderr, "zevctl: cannot connect to %s: it is %s, not a socket\n", path.c_str(),
                         fileKind(found.st_mode));
            std::fprintf(stderr, "zevctl: Name the agent's console socket with --socket PATH or ZEV_CONSOLE_SOCKET.\n");
            return 2;
        }
        std::fprintf(stderr, "zevctl: cannot connect to %s: %s\n", path.c_str(), std::strerror(error));
        if (error == EACCES) {
            // The path was right: the socket, or a folder on its way, is closed to this user.
            std::fprintf(stderr, "zevctl: %s\n", accessHint(path).c_str());
            return 2;
        }
        // Nothing listens there: most often the agent is not running, or runs with another socket.
        if (error == ECONNREFUSED || error == ENOENT)
            std::fprintf(stderr, "zevctl: is zevagent running? ");
        else
            std::fprintf(stderr, "zevctl: ");
        std::fprintf(stderr, "Name its console socket with --socket PATH or ZEV_CONSOLE_SOCKET.\n");
        return 2;
    }
    // A request may carry a command for the agent: it goes only to a console served by this
    // user or root (for root, by the owner of the socket file), never to one another user
    // set up at the path.
    struct ucred server {};
    socklen_t credLength = sizeof server;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &server, &credLength) != 0) {
        std::fprintf(stderr, "zevctl: cannot tell who serves %s: %s\n", path.c_str(), std::strerror(errno));
        return 2;
    }
    bool trusted = server.uid == ::geteuid() || server.uid == 0;
    struct stat socketFile {};
    if (!trusted && ::geteuid() == 0)
        trusted = ::lstat(path.c_str(), &socketFile) == 0 && socketFile.st_uid == server.uid;
    if (!trusted) {
        std::fprintf(stderr, "zevctl: %s is served by user id %u, neither this user nor root: nothing sent\n",
                     path.c_str(), static_cast<unsigned>(server.uid));
        return 2;
    }

    line += '\n';
    std::size_t sent = 0;
    int sendError = 0;
    while (sent < line.size()) {
        ssize_t n = ::send(fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The console may have refused the connection with a reason: read it below.
            sendError = n < 0 ? errno : EPIPE;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }

    // An ACTION's answer: its RESULT line says how the command ended, and its MESSAGE line
    // repeats that code in the raw form the framework passes on, shown only on request.
    bool action = strcasecmp(argv[first], "ACTION") == 0;
    std::string pending;
    std::string last;
    long result = 0;
    auto take = [&](const std::string& text) {
        last = text;
        if (action && text.compare(0, 7, "RESULT ") == 0)
            result = std::strtol(text.c_str() + 7, nullptr, 10);
        if (action && !verbose && text.compare(0, 8, "MESSAGE ") == 0)
            return;
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    };
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = pending.find('\n')) != std::string::npos) {
            take(pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
        std::fflush(stdout);
    }
    if (!pending.empty())
        take(pending);
    ::close(fd);
    if (last.empty() && sendError != 0) {
        std::fprintf(stderr, "zevctl: cannot send to %s: %s\n", path.c_str(), std::strerror(sendError));
        return 2;
    }
    if (last.compare(0, 2, "OK") == 0 || last == "END")
        return result != 0 ? 3 : 0;
    if (last.compare(0, 5, "ERROR") == 0)
        return 1;
    std::fprintf(stderr, "zevctl: the agent gave no answer\n");
    return 2;
}
