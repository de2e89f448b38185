#include "agent/samples/pmi/ZEVPMISamples.h"

#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVApplicationSample.h"
#include "agent/samples/pmi/ZEVContainerSample.h"
#include "agent/samples/pmi/ZEVEJBMethodSample.h"
#include "agent/samples/pmi/ZEVEJBSample.h"
#include "agent/samples/pmi/ZEVObjectPoolSample.h"
#include "agent/samples/pmi/ZEVServletSample.h"
#include "agent/samples/pmi/ZEVTransactionSample.h"

ZEV_TRACE_UNIT("ZEVCPMIR");

const ZEVPMISamples::Member ZEVPMISamples::Members[] = {
    {ZEVSample::AppServerSampleType, ZEVAppServerSample::create},
    {ZEVSample::ContainerSampleType, ZEVContainerSample::create},
    {ZEVSample::TransactionSampleType, ZEVTransactionSample::create},
    {ZEVSample::ObjectPoolSampleType, ZEVObjectPoolSample::create},
    {ZEVSample::EJBSampleType, ZEVEJBSample::create},
    {ZEVSample::EJBMethodSampleType, ZEVEJBMethodSample::create},
    {ZEVSample::ApplicationSampleType, ZEVApplicationSample::create},
    {ZEVSample::ServletSampleType, ZEVServletSample::create},
};
const unsigned ZEVPMISamples::NumMembers = sizeof(Members) / sizeof(Members[0]);

int ZEVPMISamples::registerClasses() {
    ZEV_ENTRY("ZEVPMISamples::registerClasses", ZEV_PUBLIC);
    int registered = 0;
    for (const Member& member : Members) registered += ZEVSample::registerSampleClass(member.sampleType, member.create);
    ZEV_RETURN(registered);
}
