// Names the exception workload (request type 11): maximum transactions (key 671), minimum
// response time (672), both unsigned, and the workload name (670).
#pragma once

#include "agent/protocol/ZEVRequest.h"

class ZEVSetExceptionWorkload : public ZEVRequest {
public:
    static const int MaxTransactionsKey = 671;
    static const int MinResponseTimeKey = 672;
    static const int NameKey = 670;
    static const Layout ClassLayout;

    ZEVSetExceptionWorkload();
    // A null name is left empty.
    ZEVSetExceptionWorkload(const char* name, unsigned maxTransactions, unsigned minResponseTime);
    ZEVSetExceptionWorkload(const ZEVSetExceptionWorkload& other) = default;
    ZEVSetExceptionWorkload& operator=(const ZEVSetExceptionWorkload& other) = default;
};
