// One run of WebSphere's scripting client: a properties file with the login values and the
// administrative port, a command file with the commands, and the line
// "<W>/bin/wscp.sh -p <properties> -f <commands>" handed to the Java command runner, which
// starts the process and collects its output.
//
// The line holds only the installation path and two generated file names; names reach the
// client inside the command file. Both files are owner-only and removed when the object is
// destroyed, whatever the trace flags.
//
// A file not written whole is never run: the client would run what is left of it. Return
// codes: start answers the file classes' codes (77 when the properties file could not be
// written whole); execute answers them for the command file (OK before start); stop answers
// 77, running nothing, when the command file could not be written whole, 84 when no command
// runner is registered, 61 when the runner met a Java exception, 80 when the client ended
// with a non-zero status (its standard error is traced; one ended by a signal is told as such,
// ZEVCommandCause), else OK. A 77 is told to the
// operator as the agent's temporary file that could not be written (ZEVCommandCause).
//
// Locking: an object is used by one thread; setRunner is called at start-up or by tests
// before any run.
#pragma once

#include "agent/runtime/ZEVFile.h"
#include "agent/runtime/ZEVPropertiesFile.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

#include <functional>

class ZEVWASConfigServices;

class ZEVWSCP {
public:
    // What the Java command runner answers of one run.
    struct Result {
        RWCString standardOutput;
        RWCString standardError;
        int exitCode = 0;
    };
    // (command type, command line, command mode, result, runs): OK once the process has ended,
    // 61 when the runner met a Java exception, 84 when it is not available. `runs`, when set,
    // is called on the caller's thread once the runner has taken the command and before the
    // process is started; never when the runner could not take it.
    typedef unsigned (*Runner)(int type, const char* commandLine, int mode, Result& result,
                               const std::function<void()>& runs);
    static void setRunner(Runner runner);

    explicit ZEVWSCP(ZEVWASConfigServices* services);
    ~ZEVWSCP();
    ZEVWSCP(const ZEVWSCP&) = delete;
    ZEVWSCP& operator=(const ZEVWSCP&) = delete;

    void setAdminServerPortNumber(int port) { port_ = port; }
    ZEVReturnCode start();
    // Writes the command as one record of the command file; nothing before start.
    ZEVReturnCode execute(const char* command);
    // `runs`, when set, is called once the files are written whole and the runner has taken
    // the client's command, just before the client runs; never for a client that does not run.
    ZEVReturnCode stop(const std::function<void()>& runs = nullptr);
    // The output texts of the last completed run (refresh is kept for the callers' form:
    // stop has already taken both).
    const char* getStdOut(int refresh = 0);
    const char* getStdErr(int refresh = 0);
    const char* getCommandLine() const { return commandLine_.data(); }

private:
    ZEVWASConfigServices* services_;
    int port_ = 0;
    ZEVPropertiesFile* propertiesFile_ = nullptr;
    ZEVFile* commandFile_ = nullptr;
    RWCString commandLine_;
    bool requested_ = false;
    // The command file's failed open or write, which stop answers without running.
    ZEVReturnCode unwritten_;
    Result result_;
};
