// Basic services of the maker's libraries (stand-in).
#pragma once

// The value of environment variable `name`, or `dflt` when it is unset (or `name` is null).
// Safe during static initialisation.
const char* MOK6_GetEnv(const char* name, const char* dflt);

// Blocks the calling thread for `seconds` seconds (nothing for 0 or less).
void MOK6_Sleep(int seconds);
