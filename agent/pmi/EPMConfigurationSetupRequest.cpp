/*
 * Builds a set-up request with no resource name. A null control-file name falls back to
 * DefaultInstrFileName, while a non-null name is kept exactly as given.
 */
#include "agent/pmi/EPMConfigurationSetupRequest.h"

const char* const ZEVEPMDataCollector::EPMConfigurationSetupRequest::DefaultInstrFileName = "zeviuser.xml";

ZEVEPMDataCollector::EPMConfigurationSetupRequest::EPMConfigurationSetupRequest(const char* serverName, int wla,
                                                                                int verboseGC,
                                                                                const char* instrFileName)
    : EPMCollectionRequest(EPMConfigurationSetup, serverName, nullptr),
      instrFileName(instrFileName ? instrFileName : DefaultInstrFileName),
      wla(wla),
      verboseGC(verboseGC) {}

ZEVEPMDataCollector::EPMConfigurationSetupRequest::~EPMConfigurationSetupRequest() = default;
