#pragma once
#include <string>

// The framework's main loop. Opens the local console (ConsoleServer::DefaultPath), unless
// dovopenconsole opened it already, calls the registered agent loader once, then serves the
// console until AXO_Shutdown and returns 0. An exception that ends the loop passes to the
// caller (the console is closed and its socket removed on the way). When the console cannot be opened it returns 1
// at once, without calling the loader; the reason goes to the trace and to standard error.
int dovmain(int argc, char** argv);

// Opens the local console ahead of dovmain, so that a process that cannot serve it learns so
// before it starts anything else; dovmain then serves this console. Connections wait in the
// socket's backlog until dovmain serves them. False, with the reason, when another live
// console serves the path (its pid named where the system tells it) or the socket cannot be
// made. Called from one thread, before dovmain.
bool dovopenconsole(std::string& error);
// Closes a console that dovopenconsole opened and dovmain never took, removing its socket
// (a start that failed after the console was opened). Nothing happens otherwise.
void dovcloseconsole();
