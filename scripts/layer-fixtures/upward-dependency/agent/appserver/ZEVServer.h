#pragma once
#include "agent/pmi/ZEVCollector.h"
