// Small free helpers of the agent: a sleep, the host-name stub, the hex dump into the
// trace or a string, and the text of the last system error. The case-insensitive
// comparison ZEVstricmp comes from ZEVPortable.h, shared with the native library.
#pragma once

#include "agent/runtime/ZEVPortable.h"

class RWCString;

void ZEVSleep(int seconds);
// No name is produced on this platform: the buffer gets the empty string.
void NT_GetName(char* buffer, const int length);
// Hex dump of length bytes, 16 a line: into `output` when given (replacing its contents),
// else to the trace whatever its flags. Always 0.
int SnapHex(const unsigned char* data, int length, const char* title = nullptr, RWCString* output = nullptr);
// "errno=<n>[, <text>]" for the number (0 = the calling thread's errno), into `output`.
const char* ZEVGetLastError(RWCString* output, int errorNumber = 0);
