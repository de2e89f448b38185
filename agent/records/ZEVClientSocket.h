// A connection that connects to a port of this host, or of a given IPv4 address.
#pragma once

#include "agent/records/ZEVSocketConnection.h"

class ZEVClientSocket : public ZEVSocketConnection {
public:
    // Connects to the port at 127.0.0.1, or at `address` (network byte order) when it is not
    // 0. A failure leaves ok() at 0 and the failure's code in the return code.
    ZEVClientSocket(unsigned short port, const char* name, unsigned long address);
    ~ZEVClientSocket() override = default;
};
