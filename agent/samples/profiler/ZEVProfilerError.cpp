/*
 * Describes the profiler-error sample to the factory, with one int key (360) and one string key
 * (361). It also builds such a sample from a return code and a text. Its class record passes no
 * anchor builder.
 */
#include "agent/samples/profiler/ZEVProfilerError.h"

#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCPRER");

const unsigned ZEVProfilerError::ProfilerErrorSampleIntKeys[] = {360};
const int ZEVProfilerError::NumProfilerErrorSampleIntKeys = ZEVCountOf(ProfilerErrorSampleIntKeys);
const int ZEVProfilerError::ProfilerErrorSampleStringKeys[] = {361};
const int ZEVProfilerError::NumProfilerErrorSampleStringKeys = ZEVCountOf(ProfilerErrorSampleStringKeys);

const ZEVSampleClass ZEVProfilerError::Class = {ZEVSample::ProfilerErrorSampleType,
                                                0,
                                                ProfilerErrorSampleIntKeys,
                                                NumProfilerErrorSampleIntKeys,
                                                ProfilerErrorSampleStringKeys,
                                                NumProfilerErrorSampleStringKeys,
                                                ProfilerErrorSampleStringKeys,
                                                NumProfilerErrorSampleStringKeys,
                                                nullptr,
                                                create,
                                                {ProfilerErrorSampleIntKeys, NumProfilerErrorSampleIntKeys}};

ZEVProfilerError::ZEVProfilerError(const ZEVReturnCode& code, const char* text) : ZEVProfilerError() {
    ZEV_ENTRY("ZEVProfilerError::ZEVProfilerError", ZEV_PUBLIC);
    // The return code is read as unsigned. Widening it to long long for key 360 keeps it
    // non-negative, so 0xFFFFFFFF is stored as 4294967295.
    const unsigned value = code;
    // The collector's text is data: it only ever fills the %s.
    ZEV_TRACE_DETAIL("Profiler error %i detected.  Text = %s", static_cast<int>(value), text != nullptr ? text : "");
    saveNumericData(360, static_cast<long long>(value));
    // A null text leaves key 361 unset, while the trace above prints an empty string in its place.
    if (text != nullptr) saveStringData(361, text);
}
