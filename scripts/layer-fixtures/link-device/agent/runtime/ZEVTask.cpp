#include "agent/runtime/ZEVTask.h"
