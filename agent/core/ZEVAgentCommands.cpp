// The Take Action callback: one command text in, one completed command out. The command
// words and their handlers are one table; the handlers live beside it, one source per
// group of commands.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/config/ZEVConfigParms.h"
#include "agent/core/ZEVCommandParameters.h"
#include "agent/protocol/ZEVWADetailedTrace.h"
#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVCommandCause.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVQuotedStringParser.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/runtime/ZEV_Agent_Log.h"
#include "platform/framework/ColumnInfo.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/framework/vuaxo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

ZEV_TRACE_UNIT("ZEVCACMD");

namespace {
// The request's table name is compared with this; on a match the target name comes from the
// request's destination node or subnode, not from a column of a data row.
const char* const RemoteActionTable = "CLACTRMT";
// For any other table this column is looked up by name, and its field in the chosen data row holds
// the target's name.
const char* const OriginNodeColumn = "ORIGINNODE";
// Upper bound on the bytes read from that column's field; the room left in the row can cut it
// shorter.
const std::size_t SubnodeNameLength = 32;
// Logged as the server name whenever no server was found, which covers a failed lookup and every
// DiscoverServers command.
const char* const NoServerName = "unknown";
// What a command that succeeded without a server ran for.
const char* const AgentTarget = "the agent";
// Only these characters end the command word; the rest of the text stays in the parser for the
// handler's keywords.
const char* const CommandWordDelimiters = " \t\n";
// The one command that is aimed at the agent, not at a server.
const char* const DiscoverServersWord = "DiscoverServers";

// Trims spaces only, at both ends, from the first length bytes, so the text need not be
// zero-terminated. Example: "  srv1 " with length 7 leaves first 2 and length 6, giving "srv1"; an
// all-blank text gives an empty string.
RWCString stripBlanks(const char* text, std::size_t length) {
    std::size_t first = 0;
    while (first < length && text[first] == ' ') ++first;
    while (length > first && text[length - 1] == ' ') --length;
    // length - first cannot underflow: the second loop stops once length reaches first.
    return RWCString(text + first, length - first);
}

// The process-control commands need the concrete server: every registered server is one.
ZEVApplicationServer* processServer(ZEVApplicationServerBase* server) {
    // Null when the server is not the concrete type; withProcessServer turns that into the
    // lookup-failure code.
    return dynamic_cast<ZEVApplicationServer*>(server);
}

// Wraps a handler that takes the concrete server so that it fits the table's run signature.
unsigned withProcessServer(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server,
                           unsigned (*handler)(ZEVQuotedStringParser&, ZEVApplicationServer*)) {
    ZEVApplicationServer* concrete = processServer(server);
    // A server of another type gets the same code as one that was not found, so the wrapped
    // handler never receives null.
    if (!concrete) return static_cast<unsigned>(ZEVReturnCode::UnableLocateApplicationServer);
    return handler(parser, concrete);
}
}  // namespace

// One row per command word. run gets the parser positioned after the word and the server found for
// the request, which is null only for DiscoverServers.
struct ZEVAgent::CommandRow {
    const char* word;
    // Captureless lambdas convert to this function pointer, which lets rows whose handlers need an
    // extra argument still fit the table.
    unsigned (*run)(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server);
    // What the console's HELP ACTIONS shows: the parameters as the command text takes them
    // (keywords in any order), one whole command text and, beside it, what that command
    // changes in the server's collection, or what it needs to run ("" when neither says more).
    const char* parameters;
    const char* example;
    const char* effect;
};

// In the order the words are tried; each is compared whole, in any case.
const ZEVAgent::CommandRow ZEVAgent::CommandTable[] = {
    {"JVMSTAT", &ZEVAgent::handleJVMSTATCommand,
     "Type=<collection letters> StopAfter=<seconds> CPUSampleInterval=<seconds> Frequency=<seconds> "
     "Classes=(<class masks>)",
     "JVMSTAT Type=CTMHG",
     "Type= replaces the set of collections: C T M H G is the demo server1's set, and a letter left out stops "
     "its collection"},
    {"CollectWorkload", &ZEVAgent::handleCollectWorkloadCommand,
     "ClassType=<type> ClassNames=(<class masks>) ShowAllCalls=Y|N MaxDepth=<n>",
     "CollectWorkload ClassType=Servlet 'ClassNames=(com.telvor.shop.*)'",
     "replaces the workload collection's settings (left out: all calls N, depth 0) and switches it on; the "
     "quotes keep a shell off ( ) and *, and the agent drops them too"},
    {"StartAppTrace", &ZEVAgent::handleStartAppTraceCommand,
     "WorkloadType=<type> ClassNames=<class masks> MaxEntries=<n> MaxTime=<n> IPAddresses=<addresses> "
     "UserIds=<users> TraceLockAccess=Y|N",
     "StartAppTrace WorkloadType=Servlet MaxEntries=10",
     "starts an application trace of servlets, 10 entries at most, into the file zev<id>.trc: the clock picks "
     "the trace id, and ZEV0067I names the file"},
    {"StopAppTrace", &ZEVAgent::handleStopAppTraceCommand, "", "StopAppTrace", ""},
    {"DeleteTrace", &ZEVAgent::handleDeleteAppTraceCommand, "ID=<trace id>",
     "DeleteTrace ID=$(zevctl QUERY ZEVAPPTF WHERE SERVER_NAM EQ server1 | awk 'NR == 1 { s = index($0, "
     "\"st_time\"); i = index($0, \"trace_id\") } NR > 1 && substr($0, s, 16) > t { t = substr($0, s, 16); "
     "id = substr($0, i) + 0 } END { print id }')",
     "deletes the trace file zev<id>.trc of server1 that started last, the one the StartAppTrace and "
     "StopAppTrace examples leave, whatever other traces lie in the folder: the shell puts in the trace_id of "
     "server1's ZEVAPPTF row with the latest st_time, which needs zevctl on PATH and ZEV_CONSOLE_SOCKET naming "
     "the agent's console socket; else write the id out, the number of the file ZEV0067I named when the trace "
     "started"},
    {"SetExceptionWorkload", &ZEVAgent::handleSetExceptionWorkloadCommand,
     "Name=(<workload names>) Max=<n> MinRespTime=<n>",
     "SetExceptionWorkload Name=java.lang.IllegalStateException Max=5",
     "replaces the exception workloads collected"},
    {"StartWATrace",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         // One handler serves both trace rows; the constant passed in chooses start or stop.
         return handleWADetailedTraceCommand(p, s, ZEVWADetailedTrace::StartWATrace);
     },
     "[<word for the data collector>]", "StartWATrace",
     "starts the detailed workload trace"},
    {"StopWATrace",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         return handleWADetailedTraceCommand(p, s, ZEVWADetailedTrace::StopWATrace);
     },
     "[<word for the data collector>]", "StopWATrace", ""},
    {"StartHeapCollection", &ZEVAgent::handleCollectHeapDataCommand, "Classes=(<class masks>) Level=<level>",
     "StartHeapCollection 'Classes=(com.telvor.shop.*)' Level=low",
     "replaces the heap analysis's classes and level and switches it on"},
    {"SetLockAnalysisLevel", &ZEVAgent::handleCollectMonitorAccessCommand,
     "CollectionLevel=HIGH|ENABLED|DISABLED MinimumCost=<n>", "SetLockAnalysisLevel CollectionLevel=high MinimumCost=0",
     "replaces the lock analysis's level and minimum cost"},
    {"AgentHeapDump",
     [](ZEVQuotedStringParser&, ZEVApplicationServerBase*) {
         // Ignores the parser and the server: it acts on the agent's own memory and always reports
         // 0.
         ZEVMemoryManager::heapWalk();
         return 0u;
     },
     "", "AgentHeapDump", ""},
    {"AgentHeapStats",
     [](ZEVQuotedStringParser&, ZEVApplicationServerBase*) {
         ZEVMemoryManager::displayMemoryUse();
         return 0u;
     },
     "", "AgentHeapStats", ""},
    {"RefreshInstrumentation", &ZEVAgent::handleRefreshInstrumentationRequest,
     "FileName=(<instrumentation file>) RestartApps=<application mask>", "RefreshInstrumentation FileName=shop.xml",
     "instruments the server's classes as shop.xml says"},
    {"DiscoverServers", [](ZEVQuotedStringParser& p, ZEVApplicationServerBase*) { return handleDiscoverServersCommand(p); },
     "", "DiscoverServers", ""},
    {"GCCollect", &ZEVAgent::handleGCCollectCommand, "Collect=Y|N Discard=Y|N PollFrequency=<n> MaxRecords=<n>",
     "GCCollect Collect=Y",
     "switches garbage-collection data on"},
    {"SetInflightThreshold", &ZEVAgent::handleSetInflightThresholdCommand, "Value=<n>", "SetInflightThreshold Value=5",
     "replaces the in-flight threshold"},
    {"SetCapturePercent", &ZEVAgent::handleSetCapturePercentCommand, "Workload=<percent> Heap=<percent>",
     "SetCapturePercent Workload=50",
     "captures half of the workload from now on"},
    {"SETIL", &ZEVAgent::handleSetILCommand,
     "NONE|LOW|MEDIUM|HIGH|MAX <resource type> [<name> ...] (blank-separated positions)", "SETIL HIGH 1",
     "sets the PMI instrumentation level of thread pools to high"},
    {"ConfigurationSetup", &ZEVAgent::handleConfigurationSetupCommand,
     "Profiler=Y|N Workload=Y|N VerboseGC=Y|N File=<name>", "ConfigurationSetup Workload=N VerboseGC=N",
     "switches workload collection and verbose garbage collection off in the server's set-up"},
    {"StartAppSvr",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         // The concrete-server check happens when the command runs, so these rows need no second
         // pointer type.
         return withProcessServer(p, s, &ZEVAgent::handleAppServerStartCommand);
     },
     "", "StartAppSvr",
     "runs server1's start script; pasted in this order, while server1 runs, the script refuses to start it "
     "again: RESULT 0 all the same, then ZEV0072E with the script's own words once the script has ended (StopAppSvr "
     "first, and the start brings server1 back)"},
    {"StopAppSvr",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         return withProcessServer(p, s, &ZEVAgent::handleAppServerStopCommand);
     },
     "", "StopAppSvr", ""},
    {"RecycleAppSvr",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         return withProcessServer(p, s, &ZEVAgent::handleAppServerRecycleCommand);
     },
     "", "RecycleAppSvr", ""},
    {"Kill",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         return withProcessServer(p, s, &ZEVAgent::handleKillThreadCommand);
     },
     "<thread id>", "Kill 123",
     "asks the server's data collector to stop thread 123; right after RecycleAppSvr it answers RESULT 21 until "
     "the next status round (every TimeBetweenPings seconds) has admitted the new process's data collector, some "
     "26 s on the demo"},
    {"DUMPJVM",
     [](ZEVQuotedStringParser& p, ZEVApplicationServerBase* s) {
         return withProcessServer(p, s, &ZEVAgent::handleDumpJVMCommand);
     },
     "", "DUMPJVM",
     "asks the server's data collector for a dump of its JVM; right after RecycleAppSvr it answers RESULT 21 "
     "until the next status round has admitted the new process's data collector, as Kill does"},
};
// Counted from the array itself, so a new row needs no other change.
const int ZEVAgent::CommandTableSize = static_cast<int>(sizeof CommandTable / sizeof CommandTable[0]);

// Copies the help columns row by row, so the help lists the commands in the order they are tried.
std::vector<ConsoleActionHelp> ZEVAgent::commandHelp() {
    std::vector<ConsoleActionHelp> commands;
    for (int i = 0; i < CommandTableSize; ++i)
        commands.push_back(
            {CommandTable[i].word, CommandTable[i].parameters, CommandTable[i].example, CommandTable[i].effect});
    return commands;
}

// Returns the result of the first row whose word matches; a later row with the same word would
// never run.
unsigned ZEVAgent::dispatchCommand(const RWCString& word, ZEVQuotedStringParser& parser,
                                   ZEVApplicationServerBase* server) {
    for (int i = 0; i < CommandTableSize; ++i)
        if (ZEVCommandParameters::isWord(word, CommandTable[i].word)) return CommandTable[i].run(parser, server);
    // An unknown word gets this code, and no handler reads the rest of the parser.
    return static_cast<unsigned>(ZEVReturnCode::InvalidTakeActionCommand);
}

RWCString ZEVAgent::formatCommandResult(unsigned rc) {
    // The fixed text is 36 characters, and a 32-bit unsigned adds at most 10 digits, so 100 bytes
    // always holds the whole result.
    char text[100];
    std::snprintf(text, sizeof text, "TYPE=ATR;ATTR=ZEVCOMND.RESULT;ENUM=%u;~", rc);
    return RWCString(text);
}

// Every failure returns an empty string, which handleVUCommand treats as no target, so the command
// then fails with the lookup-failure code.
RWCString ZEVAgent::DetermineName(vuaxo& request, int dataRow) {
    ZEV_ENTRY("ZEVAgent::DetermineName", ZEV_PRIVATE);
    if (std::strcmp(request.TableName(), RemoteActionTable) == 0) {
        // A null or empty destination node falls back to the subnode, and the subnode reading is
        // reset before the subnode is taken.
        const char* name = request.DestinationNode();
        if (!name || !name[0]) {
            request.ResetGetSubnode();
            name = request.GetSubnode();
        }
        // GetSubnode may also give null, and that yields an empty name.
        ZEV_RETURN(name ? stripBlanks(name, std::strlen(name)) : RWCString());
    }
    ColumnInfo column{};
    // A nonzero return means the column was not found, so there is no name.
    if (request.GetColumnInfoByName(column, OriginNodeColumn) != 0) ZEV_RETURN(RWCString());
    // The row index is checked against the request's item count before Data is read.
    if (dataRow < 0 || dataRow >= request.NumDataItems()) ZEV_RETURN(RWCString());
    const char* row = request.Data(dataRow);
    if (!row) ZEV_RETURN(RWCString());
    // The field is blank-padded; a row that ends early or a zero byte shortens it.
    const std::size_t rowSize = request.RowSize();
    // An offset at or past the row size would point outside the row.
    if (column.offset >= rowSize) ZEV_RETURN(RWCString());
    // Example: with a row size of 40 and an offset of 20, width is min(32, 20) = 20 bytes; with an
    // offset of 4 it is the full 32.
    std::size_t width = std::min<std::size_t>(SubnodeNameLength, rowSize - column.offset);
    const char* field = row + column.offset;
    // strnlen stops at a zero byte within the width, so the field needs no terminator.
    ZEV_RETURN(stripBlanks(field, strnlen(field, width)));
}

long ZEVAgent::handleVUCommand(VuaxoAutomationCapsule* capsule) {
    ZEV_ENTRY("ZEVAgent::handleVUCommand", ZEV_PUBLIC);
    if (!capsule) ZEV_RETURN(0L);
    // The prefix and the one character after it, but never past the end of the text.
    const char* command = capsule->Command();
    const std::size_t commandLength = std::strlen(command);
    const std::size_t prefixLength = std::strlen(CommandPrefix);
    std::size_t skip = 0;
    if (std::strncmp(command, CommandPrefix, prefixLength) == 0)
        skip = std::min<std::size_t>(prefixLength + 1, commandLength);
    const RWCString text(command + skip);
    ZEV_TRACE_FLOW("Take Action command [%s] from user [%s]", text.data(), capsule->User());

    vuaxo* request = capsule->Request();
    const int dataRow = capsule->DataRowNum();
    // Stays 0 only when the user is authorized and the dispatched handler also returns 0.
    unsigned rc = 0;
    ZEVApplicationServerBase* server = nullptr;
    ZEVCommandCause::Told cause;
    // ZEV_PROTECT returns false when the lambda did not complete, and rc is then replaced by
    // ExceptionCaught whatever value it held.
    const bool completed = ZEV_PROTECT([&] {
        ZEVQuotedStringParser parser(text, '\'');
        int atEnd = 0;
        // The first word picks the table row, and the parser is left just after it for the
        // handler.
        const RWCString word = parser.next(atEnd, CommandWordDelimiters);
        const RWCString target = request ? DetermineName(*request, dataRow) : RWCString();
        const char* user = capsule->User();
        const RWCString userName = stripBlanks(user, std::strlen(user));
        ZEVAgent* agent = getAgent();
        // Every other word needs a server found from the request's target and that server's
        // authorization of the user; DiscoverServers needs only the agent's configuration to
        // authorize the user.
        if (!ZEVCommandParameters::isWord(word, DiscoverServersWord)) {
            // With no agent or an empty target, server stays null and rc becomes
            // UnableLocateApplicationServer.
            if (agent && !target.isNull()) server = agent->findAppServerMatchingSubnode(target.data());
            if (!server)
                rc = static_cast<unsigned>(ZEVReturnCode::UnableLocateApplicationServer);
            else
                rc = server->authorizedForCommand(userName.data());
        } else {
            ZEVConfigParms* parameters = agent ? agent->getConfigStore() : nullptr;
            if (!parameters || !parameters->isAuthorized(userName.data(), nullptr))
                rc = static_cast<unsigned>(ZEVReturnCode::UserNotAuthorizedPerformCommand);
        }
        // A cause told before this command is not this command's.
        ZEVCommandCause::take();
        // A failed authorization skips the handler but still reaches takeTold, so the cause
        // reflects only what this command told.
        if (rc == 0) rc = dispatchCommand(word, parser, server);
        cause = ZEVCommandCause::takeTold();
    });
    if (!completed) rc = static_cast<unsigned>(ZEVReturnCode::ExceptionCaught);

    // The one rc is reported three ways: as the capsule's results, as its message text, and as the
    // return value.
    const RWCString result = formatCommandResult(rc);
    capsule->SetResults(static_cast<long>(rc));
    capsule->SetMessage(result.data());
    // FinishedAutomationCommand is called only when the capsule carried a request.
    if (request) request->FinishedAutomationCommand(capsule);

    // serverName is the resource name when a server was found and NoServerName otherwise, even
    // when dispatch failed after the lookup.
    const char* serverName = server ? server->getResourceName() : NoServerName;
    if (rc == 0) {
        // Only DiscoverServers succeeds without a server: it ran for the agent, not for one server.
        RWCString target(server ? "application server " : AgentTarget);
        if (server) target += serverName;
        // Message 71 gets the command text and a target phrase, for example "application server
        // server1", or "the agent" for DiscoverServers.
        ZEVLogNumberedMessage(0, __FILE__, "ZEVAgent::handleVUCommand", __LINE__, 71, text.data(), target.data());
    } else {
        // The operation's own words where it told them: its code may be one unlike failures share.
        // What it took from outside is shortened where the message has no room for all of it.
        const std::string parms[] = {std::string(text.data(), text.length()),
                                     cause.words.empty() ? ZEVReturnCode::getDescription(rc) : cause.words,
                                     serverName};
        // Only parameter 1 is fitted to message 72; cause.outsideBegin and cause.outsideEnd mark
        // the span within it that may be cut.
        const std::string told = ZEV_Agent_Log::fitted(72, parms, 1, cause.outsideBegin, cause.outsideEnd);
        ZEVLogNumberedMessage(1, __FILE__, "ZEVAgent::handleVUCommand", __LINE__, 72, parms[0].c_str(),
                              told.c_str(), serverName);
    }
    // The same rc that the capsule's results and message carry.
    ZEV_RETURN(static_cast<long>(rc));
}
