#pragma once
// The framework's main loop. Calls the registered agent loader once, then serves the local
// console (ConsoleServer::DefaultPath) until AXO_Shutdown. Returns 0. When the console
// cannot be opened the loop still runs until AXO_Shutdown; the reason goes to the trace and
// to standard error.
int dovmain(int argc, char** argv);
