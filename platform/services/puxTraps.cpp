#include "platform/services/TAV6.h"
#include "platform/services/pux.h"

// The trap calls keep their place in the thread's outermost function, but install nothing: see
// pux.h for why the agent leaves fatal signals alone.

int puxercm() { return 0; }

int puxerfdi(const char*, int, void*, void*, int, int, int, int, int) { return 0; }

int puxerdm() { return 0; }

void puxtrerr(TAV6_Block* block, int line, const char* text) {
    TAV6_Printf(block, line, "%s", text ? text : "");
}
