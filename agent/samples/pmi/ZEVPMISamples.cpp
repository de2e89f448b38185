/*
 * Lists every concrete PMI sample class with its sample type and creator, and registers them all
 * with ZEVSample's factory. This list is what ties a sample type to a class, so a class left out
 * here is never built by type even though it has a description. registerClasses walks the list in
 * order and sums what each registerSampleClass call returns.
 */
#include "agent/samples/pmi/ZEVPMISamples.h"

#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/samples/pmi/ZEVApplicationSample.h"
#include "agent/samples/pmi/ZEVCacheSample.h"
#include "agent/samples/pmi/ZEVCacheTemplateSample.h"
#include "agent/samples/pmi/ZEVContainerSample.h"
#include "agent/samples/pmi/ZEVDBConnectPoolSample.h"
#include "agent/samples/pmi/ZEVEJBMethodSample.h"
#include "agent/samples/pmi/ZEVEJBSample.h"
#include "agent/samples/pmi/ZEVJ2CPoolSample.h"
#include "agent/samples/pmi/ZEVORBInterceptorSample.h"
#include "agent/samples/pmi/ZEVORBSample.h"
#include "agent/samples/pmi/ZEVObjectPoolSample.h"
#include "agent/samples/pmi/ZEVServletSample.h"
#include "agent/samples/pmi/ZEVServletSessionsSample.h"
#include "agent/samples/pmi/ZEVThreadPoolSample.h"
#include "agent/samples/pmi/ZEVTransactionSample.h"
#include "agent/samples/pmi/ZEVWLMClientSample.h"
#include "agent/samples/pmi/ZEVWLMServerSample.h"

ZEV_TRACE_UNIT("ZEVCPMIR");

// Each type here should equal the sampleType in that class's description. Otherwise a sample built
// for one type reports another through getSampleType. Types 69 to 73 repeat the literals in the
// J2C pool, ORB, interceptor, sessions and thread-pool descriptions.
const ZEVPMISamples::Member ZEVPMISamples::Members[] = {
    {ZEVSample::AppServerSampleType, ZEVAppServerSample::create},
    {ZEVSample::ContainerSampleType, ZEVContainerSample::create},
    {ZEVSample::TransactionSampleType, ZEVTransactionSample::create},
    {ZEVSample::ObjectPoolSampleType, ZEVObjectPoolSample::create},
    {ZEVSample::EJBSampleType, ZEVEJBSample::create},
    {ZEVSample::EJBMethodSampleType, ZEVEJBMethodSample::create},
    {ZEVSample::DBConnectPoolSampleType, ZEVDBConnectPoolSample::create},
    {ZEVSample::ApplicationSampleType, ZEVApplicationSample::create},
    {ZEVSample::ServletSampleType, ZEVServletSample::create},
    {67, ZEVCacheSample::create},
    {68, ZEVCacheTemplateSample::create},
    {69, ZEVJ2CPoolSample::create},
    {70, ZEVORBSample::create},
    {71, ZEVORBInterceptorSample::create},
    {72, ZEVServletSessionsSample::create},
    {73, ZEVThreadPoolSample::create},
    {74, ZEVWLMClientSample::create},
    {75, ZEVWLMServerSample::create},
};
// The count is derived from the array, so adding a row needs no other change here.
const unsigned ZEVPMISamples::NumMembers = sizeof(Members) / sizeof(Members[0]);

int ZEVPMISamples::registerClasses() {
    ZEV_ENTRY("ZEVPMISamples::registerClasses", ZEV_PUBLIC);
    int registered = 0;
    // No result stops the loop, so a failed registration still lets the later ones run.
    for (const Member& member : Members) registered += ZEVSample::registerSampleClass(member.sampleType, member.create);
    ZEV_RETURN(registered);
}
