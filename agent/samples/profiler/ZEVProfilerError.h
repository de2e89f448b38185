// A failure the data collector reports about itself (sample type 17): its return code (key
// 360) and text (key 361). The server turns it into an operator message; it is never filed.
#pragma once

#include "agent/records/ZEVDescribedSample.h"
#include "agent/runtime/ZEVReturnCode.h"

class ZEVProfilerError : public ZEVDescribedSample<ZEVProfilerError> {
public:
    ZEVProfilerError() = default;
    // An error sample of the code and the text (null: none); traces it under flag 0x10.
    ZEVProfilerError(const ZEVReturnCode& code, const char* text);

    static const unsigned ProfilerErrorSampleIntKeys[];
    static const int NumProfilerErrorSampleIntKeys;
    static const int ProfilerErrorSampleStringKeys[];
    static const int NumProfilerErrorSampleStringKeys;
    static const ZEVSampleClass Class;
};
