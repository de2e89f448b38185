#pragma once
#include "agent/runtime/ZEVTask.h"
