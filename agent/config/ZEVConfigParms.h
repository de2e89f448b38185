// The parameter store: reads the XML parameter file once, at start-up, into the agent-wide
// parameters, the default application-server set and one set per "MonitorAppServer"
// element, and answers every later question about them.
//
// Every getter waits until reading has finished (also when it failed). The ready flag is
// stored with release and loaded with acquire, so a reader that sees it set also sees every
// value the reader thread wrote before it; afterwards nothing changes and nothing locks.
#pragma once

#include "agent/config/ZEVAgentConfigParms.h"
#include "agent/config/ZEVAppServerConfigParms.h"
#include "agent/runtime/ZEVEvent.h"
#include "agent/runtime/ZEVMemoryManager.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/rw/RWSlistCollectablesIterator.h"

#include <atomic>
#include <string>

class ZEVConfigParms : public ZEVMemoryManager {
public:
    // Built-in defaults everywhere, no per-server sets, not ready.
    ZEVConfigParms();
    ~ZEVConfigParms() override;
    ZEVConfigParms(const ZEVConfigParms&) = delete;
    ZEVConfigParms& operator=(const ZEVConfigParms&) = delete;

    // Reads and applies the file, becomes ready, prints every parameter to the trace. OK also
    // when no file is at the path (the defaults stay). 113 when a file is there but cannot be
    // opened or read, or is not a regular file (message 30: the file and the reason), when it
    // cannot be parsed (message 30: the file, line, column and the parser's reason, then
    // message 27: the file), and when a value refuses the start (message 143). After 113 the
    // printout comes only under the flow trace flag.
    unsigned readFromFile(const char* path);
    // Applies one key: server keys to `set`, agent-wide keys to the store's own parameters. A
    // value outside what its row takes is named in message 142, with the element and the file
    // it stands in while a file is read, and read as its row says (or message 143, see
    // ZEVParmRow.h).
    void setParameter(ZEVAppServerConfigParms* set, const char* key, const char* value);
    // 1 when every character is a decimal digit (the empty text included), else 0.
    static int isNumeric(const char* text);

    void waitUntilReady();
    ZEVAgentConfigParms* getAgentConfigParms();
    // The first set of that exact name in file order, else the default set. Never null.
    ZEVAppServerConfigParms* getAppServerConfigParms(const char* name);
    // 1 when the server's "@Exclude" is "Yes" in any case.
    int isExcluded(const char* name);
    // The Take Action check of the server's set; a null name asks the default set.
    int isAuthorized(const char* user, const char* name);
    // A new iterator over the per-server sets in file order; the caller deletes it. Does not
    // wait for reading to finish.
    RWSlistCollectablesIterator* getAppServersIterator();

    // Writes every parameter to the trace as one record.
    void print();
    // The text print() writes.
    std::string printText();

    // Every key of the parameter file, "MonitorAppServer" included (diagnostics and tests).
    static std::size_t keyCount();
    static const char* keyName(std::size_t index);

private:
    RWSlistCollectables appServers;
    ZEVAgentConfigParms agentConfigParms;
    ZEVAppServerConfigParms defaultParms;
    ZEVEvent readyEvent;
    std::atomic<int> ready;
    bool startRefused = false;  // a value of the file no start can serve; written while reading
    // Where the values being applied stand (message 142); written while reading.
    std::string sourceElement;
    std::string sourceFile;
};
