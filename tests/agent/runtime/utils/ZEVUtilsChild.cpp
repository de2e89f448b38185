// A small program the system-command tests start as a child.
//   echo ...   every argument as "<i>:[arg]" on standard output, "to stderr" on standard error
//   flood      1 MiB on standard error, then 1 MiB on standard output; exit status 3
//   pwd        the working directory on standard output
//   held       "held:" and each descriptor above 2 it holds, on standard output
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "echo") == 0) {
        for (int i = 0; i < argc; ++i)
            std::printf("%i:[%s]\n", i, argv[i]);
        std::fprintf(stderr, "to stderr\n");
        return 0;
    }
    if (std::strcmp(mode, "flood") == 0) {
        std::string block(1024, 'e');
        for (int i = 0; i < 1024; ++i)
            std::fwrite(block.data(), 1, block.size(), stderr);
        std::fflush(stderr);
        block.assign(1024, 'o');
        for (int i = 0; i < 1024; ++i)
            std::fwrite(block.data(), 1, block.size(), stdout);
        return 3;
    }
    if (std::strcmp(mode, "pwd") == 0) {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer))
            std::printf("%s", buffer);
        return 0;
    }
    if (std::strcmp(mode, "held") == 0) {
        // Looked at before anything here opens one.
        struct rlimit limit;
        const bool known = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 1048576;
        const long bound = known ? static_cast<long>(limit.rlim_cur) : 1048576;
        std::string held = "held:";
        for (long fd = 3; fd < bound; ++fd)
            if (fcntl(static_cast<int>(fd), F_GETFD) != -1) held += " " + std::to_string(fd);
        std::printf("%s\n", held.c_str());
        return 0;
    }
    return 9;
}
