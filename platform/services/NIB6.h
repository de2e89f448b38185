// Handle release of the maker's libraries (stand-in): the agent framework releases request
// handles through it. It does nothing unless a hook is installed (the framework stand-in may
// install one to see the releases).
#pragma once

using NIB6_DropHook = void (*)(unsigned long long handle);

int NIB6_Drop(unsigned long long handle);
// Installs `hook` (null removes it); returns the previous one.
NIB6_DropHook NIB6_SetDropHook(NIB6_DropHook hook);
