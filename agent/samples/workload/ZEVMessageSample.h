// One message the data collector reports about itself (sample type 62): severity text (key
// 1121), message text (key 1122) and the time it was raised (key 1123, Java milliseconds).
// It files under no anchor; the server turns it into a product event.
#pragma once

#include "agent/records/ZEVDescribedSample.h"

class ZEVMessageSample : public ZEVDescribedSample<ZEVMessageSample> {
public:
    // The message text (key 1122), valid while the sample lives and the text is not replaced.
    const char* getMessageText() const { return member(1122); }
    // The first character of the severity text (key 1121): 'I', 'W', 'E', 'S' or another;
    // NUL for an empty severity.
    char getMessageSeverity() const { return member(1121)[0]; }

    static const unsigned MessageSampleIntKeys[];
    static const int NumMessageSampleIntKeys;
    static const int MessageSampleStringKeys[];
    static const int NumMessageSampleStringKeys;
    static const ZEVSampleClass Class;
};
