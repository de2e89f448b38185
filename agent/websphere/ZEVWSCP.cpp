#include "agent/websphere/ZEVWSCP.h"

#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVJavaProperty.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/websphere/ZEVWASConfigServices.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>

ZEV_TRACE_UNIT("ZEVCWSCM");

namespace {
std::atomic<ZEVWSCP::Runner> registeredRunner{nullptr};
// The command class's values for "run this line as a process and collect its output".
constexpr int CommandType = 1;
constexpr int CommandMode = 1;

// A file code of one of the run's files: a write or close that failed (a full disk, a quota) is
// told to the operator, since the code's own text names a properties file copy.
ZEVReturnCode written(ZEVReturnCode rc) {
    if (rc == ZEVReturnCode::UnableCopyPropertiesFileIOError)
        ZEVCommandCause::tell("the agent's temporary file could not be written");
    return rc;
}
}  // namespace

void ZEVWSCP::setRunner(Runner runner) { registeredRunner.store(runner, std::memory_order_release); }

ZEVWSCP::ZEVWSCP(ZEVWASConfigServices* services) : services_(services) {}

ZEVWSCP::~ZEVWSCP() {
    stop();
    if (propertiesFile_) {
        // The file may hold a login password: it goes whatever the trace flags say.
        RWCString name(propertiesFile_->getFileName());
        delete propertiesFile_;
        ::unlink(name.data());
    }
    if (commandFile_) {
        RWCString name(commandFile_->getFileName());
        delete commandFile_;
        ::unlink(name.data());
    }
}

ZEVReturnCode ZEVWSCP::start() {
    ZEV_ENTRY("ZEVWSCP::start", ZEV_PUBLIC);
    ZEVReturnCode rc;
    int securityEnabled = 0;
    propertiesFile_ = services_->createPropertiesFile(rc, securityEnabled, ZEVFile::LeaveOpen, nullptr,
                                                      nullptr, ZEVFile::DeleteFile);
    if (rc.bad()) ZEV_RETURN(written(rc));
    if (!propertiesFile_) {
        // No security files (version 5 and later): the port alone goes into a file of its own.
        propertiesFile_ = new ZEVPropertiesFile(nullptr, nullptr, rc, ZEVFile::OpenOutput);
        if (rc.bad()) ZEV_RETURN(rc);
    }
    propertiesFile_->putProp(ZEVJavaProperty("wscp.hostPort", std::to_string(port_).c_str()), rc);
    // The close writes what the stream still holds: a file not written whole is not run.
    const ZEVReturnCode closed = propertiesFile_->CloseFile();
    if (rc.OK()) rc = closed;
    if (rc.bad()) ZEV_RETURN(written(rc));

    commandFile_ = new ZEVFile(nullptr, nullptr, rc, ZEVFile::OpenOutput, "TMP");
    if (rc.bad()) ZEV_RETURN(rc);
    RWCString directory = RWCString(services_->getDefaultWASPath()) + "/" + "bin";
    commandLine_ = directory + "/" + "wscp.sh" + " -p " + propertiesFile_->getFileName() + " -f " +
                   commandFile_->getFileName();
    requested_ = true;
    ZEV_TRACE_DETAIL("WSCP startup command:\n%s", ZEVJavaProperty::traceableText(commandLine_.data()).data());
    ZEV_RETURN(rc);
}

ZEVReturnCode ZEVWSCP::execute(const char* command) {
    ZEV_ENTRY("ZEVWSCP::execute", ZEV_PUBLIC);
    ZEV_TRACE_DETAIL("WSCP command to execute:\n%s", ZEVJavaProperty::traceableText(command).data());
    if (!commandFile_ || unwritten_.bad()) ZEV_RETURN(unwritten_);
    ZEVReturnCode rc;
    if (commandFile_->getState() != ZEVFile::OpenForOutputState) rc = commandFile_->OpenForOutput();
    if (rc.OK()) rc = commandFile_->putNextRecord(command);
    // A command file that lost a command is never run: the client would run what is left of it.
    unwritten_ = written(rc);
    ZEV_RETURN(unwritten_);
}

ZEVReturnCode ZEVWSCP::stop(const std::function<void()>& runs) {
    ZEV_ENTRY("ZEVWSCP::stop", ZEV_PUBLIC);
    if (!requested_) ZEV_RETURN(ZEVReturnCode());
    requested_ = false;
    // The close writes what the stream still holds: the run needs the whole file.
    const ZEVReturnCode closed = commandFile_->CloseFile();
    if (unwritten_.OK()) unwritten_ = written(closed);
    if (unwritten_.bad()) ZEV_RETURN(unwritten_);
    Runner runner = registeredRunner.load(std::memory_order_acquire);
    if (!runner) ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::TheJavaProcessAsynchronousHandlerNotAvailable));
    Result result;
    ZEVReturnCode rc;
    rc = runner(CommandType, commandLine_.data(), CommandMode, result, runs);
    if (rc.bad()) ZEV_RETURN(rc);
    result_ = result;
    ZEV_TRACE_DETAIL("WSCP standard output:\n%s", ZEVJavaProperty::traceableText(result_.standardOutput.data()).data());
    if (result_.exitCode != 0) {
        ZEV_TRACE_DETAIL("WSCP ended with status %i; standard error:\n%s", result_.exitCode,
                         ZEVJavaProperty::traceableText(result_.standardError.data()).data());
        // The command runner gives a process ended by signal N the status 128 + N, as a shell does.
        if (result_.exitCode > 128 && result_.exitCode < 128 + NSIG) {
            const std::string cause = "the scripting client was ended by signal " + std::to_string(result_.exitCode - 128);
            ZEVCommandCause::tell(cause.c_str());
        }
        ZEV_RETURN(ZEVReturnCode(ZEVReturnCode::UnexpectedOutputReceivedWSCP));
    }
    ZEV_RETURN(rc);
}

const char* ZEVWSCP::getStdOut(int) { return result_.standardOutput.data(); }

const char* ZEVWSCP::getStdErr(int) { return result_.standardError.data(); }
