// Everything the platform-services stand-in offers.
#pragma once

#include "platform/services/DOV.h"
#include "platform/services/JEX6.h"
#include "platform/services/MOK6.h"
#include "platform/services/NIB6.h"
#include "platform/services/TAV6.h"
#include "platform/services/pux.h"
