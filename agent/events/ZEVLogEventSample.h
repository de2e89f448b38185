// One record of an application server's log file, parsed: time stamp, thread id, component,
// message id, message and severity, as one row of the log-events table shows it.
//
// The severity number comes from the record's letter through one of two tables, chosen by
// the installed WebSphere version (ZEVLogFileAgentLink::getWASVersion): versions starting
// with 3 or 4 use the older letters, every other version (also an unknown one) the newer.
//
// Ownership and locking: as every ZEVEventSample, owned by the queue that holds it and
// guarded by that queue's lock.
#pragma once

#include "agent/runtime/ZEVEventSample.h"
#include "agent/runtime/ZEVTime.h"

class ZEVLogEventSample : public ZEVEventSample {
public:
    // One row of a severity table; a table ends with the row {0, NUL}.
    struct SeverityRow {
        int severity;
        char letter;
    };
    static const SeverityRow SeverityTable_preV5[];
    static const SeverityRow SeverityTable_V5[];

    // Empty texts, severity 0.
    ZEVLogEventSample();
    ZEVLogEventSample(const ZEVLogEventSample& other) = default;
    ZEVLogEventSample& operator=(const ZEVLogEventSample& other) = default;
    ~ZEVLogEventSample() override = default;

    ZEVLogEventSample* clone() const;
    RWCollectable* copy() const override { return clone(); }

    // The stamp of the event's local time with its milliseconds; nothing for a null time.
    void setTimeStamp(const ZEVTime* time, const int milliseconds);
    void setThreadId(const char* text) { threadId = text ? text : ""; }
    void setComponent(const char* text) { component = text ? text : ""; }
    void setMsgId(const char* text) { msgId = text ? text : ""; }
    void setMessage(const char* text) { message = text ? text : ""; }
    // The number of the text's first letter in the table of the installed version; 0 for a
    // letter in no row (and for a null or empty text).
    void setSeverity(const char* text);

    // The number of a letter in one table, searched from the top; 0 when in no row.
    static int lookUpSeverity(const SeverityRow* table, char letter);
    // The table for a version text: the older one for versions starting with 3 or 4.
    static const SeverityRow* severityTableFor(const char* version);

    void copyTimeStamp(char* buffer, const int width) const { copyString(&timeStamp, buffer, width); }
    void copyThreadId(char* buffer, const int width) const { copyString(&threadId, buffer, width); }
    void copyComponent(char* buffer, const int width) const { copyString(&component, buffer, width); }
    void copyMsgId(char* buffer, const int width) const { copyString(&msgId, buffer, width); }
    void copyMessage(char* buffer, const int width) const { copyString(&message, buffer, width); }

    int getSeverity() const { return severity; }
    const RWCString& getTimeStamp() const { return timeStamp; }
    const RWCString& getThreadId() const { return threadId; }
    const RWCString& getComponent() const { return component; }
    const RWCString& getMsgId() const { return msgId; }
    const RWCString& getMessage() const { return message; }

private:
    RWCString timeStamp;
    RWCString threadId;
    RWCString component;
    RWCString msgId;
    RWCString message;
    int severity;
};
