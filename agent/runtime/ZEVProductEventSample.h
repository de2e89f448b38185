// One product event: a numbered message of the agent, a message of a data collector or a
// refusal of the collector listener, as one row of the product-events table shows it.
//
// Ownership and locking: as every ZEVEventSample, owned by the queue that holds it and
// guarded by that queue's lock.
#pragma once

#include "agent/runtime/ZEVEventSample.h"

#include <ctime>

class ZEVProductEventSample : public ZEVEventSample {
public:
    // The split of an event's text keeps at most this many characters of each part.
    static constexpr int MsgIdLimit = 9;
    static constexpr int MsgDescLimit = 1023;

    // Empty texts; severity and line 0.
    ZEVProductEventSample();
    ZEVProductEventSample(const ZEVProductEventSample& other) = default;
    ZEVProductEventSample& operator=(const ZEVProductEventSample& other) = default;
    ~ZEVProductEventSample() override = default;

    ZEVProductEventSample* clone() const;
    RWCollectable* copy() const override { return clone(); }

    // The stamp of the broken-down time with milliseconds 000.
    void setTimeStamp(const std::tm* time);
    void setMsgId(const char* text) { msgId = text ? text : ""; }
    void setMsgDesc(const char* text) { msgDesc = text ? text : ""; }
    // Keeps the base name (after the last '/') up to its first '.': a source file name
    // without its folder and its extension.
    void setFile(const char* name);
    void setFunction(const char* name) { function = name ? name : ""; }
    void setSeverity(const int value) { severity = value; }
    void setLine(const int value) { line = value; }

    // Splits an event's text as the table shows it: the message id is the first word
    // (after any white space), the description what follows the white space after it, up
    // to the first carriage return or line feed; each cut to its limit. The text travels as
    // data only. A null or empty text gives two empty parts.
    static void splitText(const char* text, RWCString* id, RWCString* description);

    void copyTimeStamp(char* buffer, const int width) const { copyString(&timeStamp, buffer, width); }
    void copyMsgId(char* buffer, const int width) const { copyString(&msgId, buffer, width); }
    void copyMsgDesc(char* buffer, const int width) const { copyString(&msgDesc, buffer, width); }
    void copyFile(char* buffer, const int width) const { copyString(&file, buffer, width); }
    void copyFunction(char* buffer, const int width) const { copyString(&function, buffer, width); }

    int getSeverity() const { return severity; }
    int getLine() const { return line; }
    const RWCString& getTimeStamp() const { return timeStamp; }
    const RWCString& getMsgId() const { return msgId; }
    const RWCString& getMsgDesc() const { return msgDesc; }
    const RWCString& getFile() const { return file; }
    const RWCString& getFunction() const { return function; }

private:
    RWCString timeStamp;
    RWCString msgId;
    RWCString msgDesc;
    RWCString file;
    RWCString function;
    int severity;
    int line;
};
