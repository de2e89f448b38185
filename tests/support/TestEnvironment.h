// The environment a test process runs in. A test executable is started by CTest or by a
// maintainer's hand, under whatever its caller exported; what the agent reads from the
// environment (its trace flags and file, its folders and console, its catalogue, its limits)
// must be what the test declared, never what the caller happened to hold.
//
// Every test executable links TestEnvironment.cpp, which settles the environment before the
// program's static objects are built (they may trace or allocate, and the trace and the memory
// manager read their settings once): it takes out every variable through which the agent or the
// tests' own helpers are steered, takes out a TMPDIR in which no file can be made (temporary
// files then go to /tmp), points ZEV_MSG_PATH at the catalogue of the build's source tree, and
// sets what the executable declared (zev_test's ENV, compiled in as DeclaredEnvironment). A test
// that needs another setting (the trace's own tests, a missing catalogue) sets it itself; child
// processes inherit the settled environment. The tests that are scripts run under
// zev_settled_run, which settles the same way and then runs the script.
#pragma once

namespace zevtest {

// "NAME=value" entries, ending with a null; each test executable's build defines it.
extern const char* const DeclaredEnvironment[];

// Done once before the static objects; a program may call it again (it gives the same result).
void settleEnvironment();

}  // namespace zevtest
