// The Take Action commands that act on a server as a process or on its WebSphere side:
// start, stop, recycle, thread kill, JVM dump, PMI instrumentation levels, the data
// collector's set-up; and discovery, the one command aimed at the agent.
#include "agent/core/ZEVAgent.h"

#include "agent/appserver/ZEVApplicationServer.h"
#include "agent/core/ZEVCommandParameters.h"
#include "agent/pmi/DiscoverServersRequest.h"
#include "agent/pmi/ZEVEPMDataCollector.h"
#include "agent/runtime/ZEVQuotedStringParser.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTrace.h"

#include <cctype>
#include <climits>

ZEV_TRACE_UNIT("ZEVCACMD");

namespace {
using Parms = ZEVCommandParameters;
using Value = ZEVCommandParameters::Value;

const char* const WordDelimiters = " \t\n";

// SETIL: the level words, the placeholders that hold a position with no name, and the
// positions (level, resource type, up to six names).
struct LevelWord {
    const char* word;
    int level;
};
const LevelWord InstrumentationLevels[] = {{"NONE", 0}, {"LOW", 1}, {"MEDIUM", 3}, {"HIGH", 7}, {"MAX", 15}};
const char* const LevelPlaceholders[] = {"Server_Level_Summary", "ALL_Methods_Summary"};
const int MaxSetILPositions = 8;
const int MinSetILWords = 2;
const int MaxSetILWords = 6;

// A thread id as the C library's atoi reads the start of a word (leading white space, a
// sign, digits; 0 without digits), held to the unsigned range instead of overflowing.
unsigned threadIdOf(const RWCString& word) {
    const char* c = word.data();
    while (std::isspace(static_cast<unsigned char>(*c))) ++c;
    bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    unsigned long long value = 0;
    for (; *c >= '0' && *c <= '9'; ++c)
        if (value <= UINT_MAX) value = value * 10 + static_cast<unsigned>(*c - '0');
    if (negative) return 0;
    return value > UINT_MAX ? UINT_MAX : static_cast<unsigned>(value);
}
}  // namespace

unsigned ZEVAgent::handleAppServerStartCommand(ZEVQuotedStringParser&, ZEVApplicationServer* server) {
    ZEV_ENTRY("ZEVAgent::handleAppServerStartCommand", ZEV_PRIVATE);
    ZEV_RETURN(server->startAppServer());
}

unsigned ZEVAgent::handleAppServerStopCommand(ZEVQuotedStringParser&, ZEVApplicationServer* server) {
    ZEV_ENTRY("ZEVAgent::handleAppServerStopCommand", ZEV_PRIVATE);
    ZEV_RETURN(server->stopAppServer());
}

unsigned ZEVAgent::handleAppServerRecycleCommand(ZEVQuotedStringParser&, ZEVApplicationServer* server) {
    ZEV_ENTRY("ZEVAgent::handleAppServerRecycleCommand", ZEV_PRIVATE);
    ZEV_RETURN(server->recycleAppServer());
}

unsigned ZEVAgent::handleDumpJVMCommand(ZEVQuotedStringParser&, ZEVApplicationServer* server) {
    ZEV_ENTRY("ZEVAgent::handleDumpJVMCommand", ZEV_PRIVATE);
    ZEV_RETURN(server->dumpJVM());
}

unsigned ZEVAgent::handleKillThreadCommand(ZEVQuotedStringParser& parser, ZEVApplicationServer* server) {
    ZEV_ENTRY("ZEVAgent::handleKillThreadCommand", ZEV_PRIVATE);
    int atEnd = 0;
    const RWCString word = parser.next(atEnd, WordDelimiters);
    if (word.isNull())
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::KillThreadRequestCannotProcessedThreadIdMissing));
    ZEV_RETURN(server->killThread(threadIdOf(word)));
}

unsigned ZEVAgent::handleSetILCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleSetILCommand", ZEV_PRIVATE);
    if (server->isPMISupported() == 0)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::SetInstrumentationCommandNotSupported));
    // Only blanks separate: a tab or a new line belongs to the word it is in.
    RWCString positions[MaxSetILPositions];
    int count = 0;
    while (count < MaxSetILPositions) {
        int atEnd = 0;
        RWCString word = parser.next(atEnd, " ");
        if (atEnd) break;
        if (word.isNull()) continue;
        for (const char* placeholder : LevelPlaceholders)
            if (word == placeholder) word = RWCString();
        positions[count++] = word;
    }
    if (count < MinSetILWords || count > MaxSetILWords)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::IncorrectNumberParametersPassedSETILCommand));
    int level = -1;
    for (const LevelWord& row : InstrumentationLevels)
        if (Parms::isWord(positions[0], row.word)) level = row.level;
    if (level < 0) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidInstrumentationLevelPassedSETILCommand));
    const Value type = Parms::classify(positions[1]);
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    if (!collector) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    if (!type.inRange || type.number > collector->getMaxSetInstrumentationLevelType())
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidResourceTypePassedSETILCommand));
    // Each resource type takes its own number of names (none for a type the family lacks).
    if (collector->getMaxSetInstrumentationLevelParms(type.number) < count)
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::IncorrectNumberParametersPassedSETILCommand));
    ZEV_RETURN(server->setInstrumentationLevel(level, type.number, &positions[2]));
}

unsigned ZEVAgent::handleConfigurationSetupCommand(ZEVQuotedStringParser& parser, ZEVApplicationServerBase* server) {
    ZEV_ENTRY("ZEVAgent::handleConfigurationSetupCommand", ZEV_PRIVATE);
    static const Parms::ParmRow ParmTable[] = {{"Profiler", 1, 0}, {"Workload", 1, 1}, {"VerboseGC", 1, 2}, {"File", 1, 3}};
    static const int ParmTableSize = static_cast<int>(sizeof ParmTable / sizeof ParmTable[0]);
    const unsigned invalid = ZEVReturnCode::InvalidSetupProfilerCommand;
    RWCString workload;
    RWCString verboseGC;
    RWCString file;
    unsigned rc = Parms::read(parser, ParmTable, ParmTableSize, invalid, [&](int index, const Value& value) {
        switch (index) {
            case 0: return 0u;
            case 1: workload = value.text; return 0u;
            case 2: verboseGC = value.text; return 0u;
            default: return Parms::enclosure(file, value.text, invalid);
        }
    });
    if (rc != 0) ZEV_RETURN(rc);
    // The name reaches the server's WebSphere configuration, switched on or not: never a path.
    if (!file.isNull()) {
        rc = checkZEVIUSERFileName(file);
        if (rc != 0) ZEV_RETURN(rc);
    }
    const Parms::YesNo workloadAnswer = Parms::yesNo(workload);
    const Parms::YesNo verboseGCAnswer = Parms::yesNo(verboseGC);
    if (!file.isNull() && (workloadAnswer == Parms::Yes || verboseGCAnswer == Parms::Yes)) {
        rc = verifyZEVIUSERFile(file);
        if (rc != 0) ZEV_RETURN(rc);
    }
    // Both settings are needed; verbose GC data needs the workload collection too.
    if (workloadAnswer == Parms::Neither || verboseGCAnswer == Parms::Neither) ZEV_RETURN(invalid);
    const int verboseGCFlag = verboseGCAnswer == Parms::Yes ? 1 : 0;
    const int workloadFlag = workloadAnswer == Parms::Yes || verboseGCFlag ? 1 : 0;
    ZEV_RETURN(server->setupProfiler(workloadFlag, verboseGCFlag, file.isNull() ? nullptr : file.data()));
}

unsigned ZEVAgent::handleDiscoverServersCommand(ZEVQuotedStringParser& parser) {
    ZEV_ENTRY("ZEVAgent::handleDiscoverServersCommand", ZEV_PRIVATE);
    int atEnd = 0;
    parser.next(atEnd, WordDelimiters);
    if (!atEnd) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidDiscoverServersCommand));
    ZEVEPMDataCollector* collector = ZEVApplicationServerBase::getEPMDataCollector();
    if (!collector) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::ThePMICollectorNotActive));
    ZEVEPMDataCollector::DiscoverServersRequest request;
    collector->startProcessing(request);
    // The command waits for the discovery as long as it takes; what it finds is not ours.
    while (RWCollectable* item = request.get()) delete item;
    ZEV_RETURN(request.getReturnCode());
}
