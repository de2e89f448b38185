// The collector class of the WebSphere family a JVM test binary is built for: each binary is
// compiled once per family with ZEV_PMI_FAMILY set (35, 40, 50, 60 or 61).
#pragma once

#include "agent/pmi/ZEVEPM35DataCollector.h"
#include "agent/pmi/ZEVEPM40DataCollector.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"
#include "agent/pmi/ZEVEPM60DataCollector.h"
#include "agent/pmi/ZEVEPM61DataCollector.h"

#ifndef ZEV_PMI_FAMILY
#error "ZEV_PMI_FAMILY names the family this test is built for"
#endif

#if ZEV_PMI_FAMILY == 35
using Variant = ZEVEPM35DataCollector;
#elif ZEV_PMI_FAMILY == 40
using Variant = ZEVEPM40DataCollector;
#elif ZEV_PMI_FAMILY == 50
using Variant = ZEVEPM50DataCollector;
#elif ZEV_PMI_FAMILY == 60
using Variant = ZEVEPM60DataCollector;
#else
using Variant = ZEVEPM61DataCollector;
#endif
