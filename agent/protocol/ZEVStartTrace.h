// Starts an application trace in a data collector (request type 9). The agent picks the full
// path of the trace file (key 660) and the collector creates and writes it. Also carried: the
// server name (666), class names (663), IP addresses (676), user ids (677), maximum entries
// (661), workload type (662, 1 to 5), maximum time (664) and whether lock access is traced
// (667), each number 32 bits unsigned (a -1 goes out as 4294967295). Key 665 holds the
// constructor's third text; it is kept but not sent.
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVStartTrace : public ZEVRequest {
public:
    static const int MaxEntriesKey = 661;
    static const int WorkloadTypeKey = 662;
    static const int MaxTimeKey = 664;
    static const int TraceLockAccessKey = 667;
    static const int TraceFileKey = 660;
    static const int ServerNameKey = 666;
    static const int ThirdTextKey = 665;
    static const int ClassNamesKey = 663;
    static const int IPAddressesKey = 676;
    static const int UserIdsKey = 677;
    static const Layout ClassLayout;

    // Every number 0, every text empty.
    ZEVStartTrace();
    // A null text is left empty.
    ZEVStartTrace(const char* traceFile, const char* serverName, const char* thirdText, unsigned workloadType,
                  const char* classNames, const char* ipAddresses, const char* userIds, unsigned maxEntries,
                  unsigned maxTime, unsigned traceLockAccess);
    ZEVStartTrace(const ZEVStartTrace& other) = default;
    ZEVStartTrace& operator=(const ZEVStartTrace& other) = default;

    // The workload type a text names: any leading part of "Servlet" (1), "EJB" (2), "User" (3),
    // "All" (4) or "Portlet" (5), in any case; 0 for anything else, an empty text included.
    static int translateWorkloadType(const char* text);
};
