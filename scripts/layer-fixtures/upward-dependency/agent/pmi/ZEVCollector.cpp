#include "agent/pmi/ZEVCollector.h"
