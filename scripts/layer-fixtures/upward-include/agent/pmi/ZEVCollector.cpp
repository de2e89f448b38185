#include "agent/pmi/ZEVCollector.h"
#include "agent/appserver/ZEVServer.h"
