#include "agent/appserver/ZEVServer.h"
