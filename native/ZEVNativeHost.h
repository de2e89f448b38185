#ifndef ZEV_NATIVE_ZEVNATIVEHOST_H
#define ZEV_NATIVE_ZEVNATIVEHOST_H

// What the native library asks of the host: the working directory, thread tokens, thread CPU
// times and the debug level read from ZEV_DEBUG.

#include <cstdint>
#include <string>

// The library's build level and the lowest build level of the data collector it accepts.
constexpr std::int32_t CurrentBuildLevel = 1304155;
constexpr std::int32_t LowestJavaBuildLevel = 1203318;

// The working directory, whole whatever its length; false when the host cannot give it.
bool getCurrentWorkingDirectory(std::string& directory);

// The calling thread's token: its kernel thread id. Kernel ids stay meaningful after the
// thread ends (its usage entry is simply gone), though the kernel may reuse one later.
std::int64_t getCurrentThreadToken();

// CPU time (user + system) of the calling thread in microseconds, rounded half up.
std::int64_t getThreadCPUTimeInMicroSeconds();

// CPU time in microseconds (truncated) of the thread of this process that the token names;
// the calling thread's own token takes the form above. 0 when no such thread lives.
std::int64_t getThreadCPUTimeInMicroSeconds(std::int64_t token);

// Debug level: 0 NONE, 1 ERROR, 2 ALL. The first call reads ZEV_DEBUG and reports the level.
int Get_ZEV_Debug();
void Set_ZEV_Debug();

#endif
