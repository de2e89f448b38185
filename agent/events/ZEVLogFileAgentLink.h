// What log-file monitoring exchanges with the rest of the agent, as seams that the start-up
// and the log-events table fill in:
// - the installed WebSphere version, which picks the severity letters of log records; with
//   no source (no PMI data collector) the version reads as empty: the version-5 letters;
// - the agent-wide LogScanDateFormat, read by every new log file; empty without a source;
// - the push of one log event as a row of the log-events table (its emitEvent). Until the
//   table installs it, a push answers 0 and delivers nothing, so events raised before the
//   tables exist reach requests only through the log file's history.
//
// Locking: every setter and getter may be called on any thread. A push runs on the
// log-file collector's thread under the log file's samples lock; a push hook must not be
// removed while a scan may still call it (remove it after the collector has stopped).
#pragma once

#include "agent/runtime/ZEVReturnCode.h"
#include "platform/rw/RWCString.h"

class ZEVApplicationServer;
class ZEVLogEventSample;

class ZEVLogFileAgentLink {
public:
    typedef RWCString (*TextSource)();
    // Offers one event as a row of the log-events table for the (opaque) server; 0 when
    // every open request was offered it.
    typedef ZEVReturnCode (*PushHook)(const ZEVLogEventSample& event,
                                      const ZEVApplicationServer* server, void* user);

    static void setVersionSource(TextSource source);
    static void setDateFormatSource(TextSource source);
    // Null takes the table away again: pushes answer 0 and deliver nothing.
    static void setPushHook(PushHook hook, void* user);

    static RWCString getWASVersion();
    static RWCString getLogScanDateFormat();
    static ZEVReturnCode push(const ZEVLogEventSample& event, const ZEVApplicationServer* server);
};
