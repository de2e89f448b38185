// The configuration services of a WebSphere 5 and later installation.
//
// Ownership and locking as ZEVWASConfigServices.
#pragma once

#include "agent/websphere/ZEVWASConfigServices.h"

class ZEVWAS5ConfigServices : public ZEVWASConfigServices {
public:
    using ZEVWASConfigServices::ZEVWASConfigServices;
    int getWASVersion() const override { return 5; }
};
