// Starts or stops the capture of the JVM's verbose garbage-collection output (request type
// 15): collect action (key 1050: 1 start, 2 stop), poll frequency (1052), maximum records (1053),
// discard action (1054) and the log file (1051).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVCollectGCData : public ZEVRequest {
public:
    enum _CollectAction : int { StartCollect = 1, StopCollect = 2 };
    enum _DiscardAction : int { Discard = 1 };
    static const int CollectActionKey = 1050;
    static const int PollFrequencyKey = 1052;
    static const int MaxRecordsKey = 1053;
    static const int DiscardActionKey = 1054;
    static const int LogFileKey = 1051;
    static const Layout ClassLayout;

    // Start, poll frequency 60, 200 records, discard, no log file.
    ZEVCollectGCData();
    // A null log file is left empty.
    ZEVCollectGCData(_CollectAction action, const char* logFile, unsigned pollFrequency, _DiscardAction discard, unsigned maxRecords);
    ZEVCollectGCData(const ZEVCollectGCData& other) = default;
    ZEVCollectGCData& operator=(const ZEVCollectGCData& other) = default;
};
