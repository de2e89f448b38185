/*
 * Supplies the service tables' test fixtures and the two steps around them. Each fixture pairs
 * records a minute apart with the expected row images, and each record is newline-separated
 * key=value text. fileServiceRecords walks every fixture and hands each pair to fileRecord, which
 * builds, stamps and files the sample under a server. The caller then queries the tables and
 * compares rows against the goldens. deleteServiceTableManagers takes down the nine table managers
 * afterwards so that the next test starts without them.
 */
#include "ServiceTablesKit.h"

#include "agent/tables/ZEVCACHETable.h"
#include "agent/tables/ZEVCACHTTable.h"
#include "agent/tables/ZEVJ2CTable.h"
#include "agent/tables/ZEVORBINTable.h"
#include "agent/tables/ZEVORBRTable.h"
#include "agent/tables/ZEVSERVSTable.h"
#include "agent/tables/ZEVTHRDPTable.h"
#include "agent/tables/ZEVWLMCLTable.h"
#include "agent/tables/ZEVWLMSRTable.h"

// The images below read, after int_time 60 (3c000000): counters as the interval's growth,
// their rates per 1000 seconds, statistics as the interval's mean times 1000 (the sessions'
// lifetime, the last activation and concurrentWaiters times 1), plain values as reported,
// then the table's iltype where its catalogue puts it.
const std::vector<ServiceFixture>& serviceTableFixtures() {
    // Each entry gives the table name, the sample type that fileRecord builds, the row size and
    // three further numbers, then the records list and the goldens list. Each records pair is
    // before then now. A table has a named resource, plus a summary=1 roll-up where it has one.
    // The goldens list holds as many images as the records list holds pairs. A value written as
    // total/count is a statistic. For example, ZEVORBR's referenceLookupTime goes from 40/10 to
    // 100/20, which by the rule above gives a mean of (100-40)/(20-10) = 6, read as 6000.
    static const std::vector<ServiceFixture> fixtures = {
    {"ZEVSERVS", 72, 908, 540, 256, 0,
     {{"appl_name=bank\nsession_il=3\ncreatedSessions=40\ninvalidatedSessions=20\n"
       "sessionLifeTime=1800000/10\nactiveSessions=3/1\nliveSessions=20/1\nnoRoomForNewSession=0\n"
       "cacheDiscards=0\nexternalReadTime=120/4\nexternalReadSize=4096/4\nexternalWriteTime=200/4\n"
       "externalWriteSize=8192/4\naffinityBreaks=0\ntotalserializableSessObjSize=40960\n"
       "meanserializableSessObjSize=2048\nminserializableSessObjSize=512\n"
       "maxserializableSessObjSize=8192\ntimeSinceLastActivated=300000/10\ninvalidatedViaTimeout=18\n"
       "activateNonExistSessions=0\nsummary=0\n",
       "appl_name=bank\nsession_il=3\ncreatedSessions=100\ninvalidatedSessions=50\n"
       "sessionLifeTime=3000000/20\nactiveSessions=9/3\nliveSessions=60/3\nnoRoomForNewSession=0\n"
       "cacheDiscards=6\nexternalReadTime=300/10\nexternalReadSize=10240/10\nexternalWriteTime=500/10\n"
       "externalWriteSize=20480/10\naffinityBreaks=3\ntotalserializableSessObjSize=61440\n"
       "meanserializableSessObjSize=3072\nminserializableSessObjSize=512\n"
       "maxserializableSessObjSize=12288\ntimeSinceLastActivated=4023456/11\ninvalidatedViaTimeout=40\n"
       "activateNonExistSessions=0\nsummary=0\n"},
      {"appl_name=WebApplications\nsession_il=1\ncreatedSessions=300\ninvalidatedSessions=100\n"
       "activeSessions=30/1\nliveSessions=200/1\nactivateNonExistSessions=2\nsummary=1\n",
       "appl_name=WebApplications\nsession_il=1\ncreatedSessions=420\ninvalidatedSessions=160\n"
       "activeSessions=90/3\nliveSessions=600/3\nactivateNonExistSessions=8\nsummary=1\n"}},
     {
      "3c00000012000000010000005765624170706c69636174696f6e7320202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "202020202020202020202020202020202020202020202020202020200100000078000000d0070000"
      "3c000000e8030000ffffffff30750000400d0300ffffffffffffffffffffffffffffffffffffffff"
      "ffffffffffffffffffffffffffffffffffffffff30303a30303a30302e3030302020202006000000"
      "64000000ffffffffffffffffffffffffffffffff",
      "3c000000120000000300000062616e6b202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020000000003c000000e8030000"
      "1e000000f4010000c0d40100b80b0000204e00000000000000000000060000006400000030750000"
      "00a00f0050c3000000401f00030000003200000030313a30323a30332e3030302020202000000000"
      "0000000000f00000000c00000002000000300000"}},
    {"ZEVCACHE", 67, 556, 0, 0, 0,
     {{"cont_name=baseCache\ncache_il=3\nmaxInMemoryCacheSize=4294967301\ninMemoryCacheSize=412\n"
       "totalTimeoutInvalidations=30\n",
       "cont_name=baseCache\ncache_il=3\nmaxInMemoryCacheSize=4294967301\ninMemoryCacheSize=450\n"
       "totalTimeoutInvalidations=90\n"},
      {"cont_name=quoteCache\ncache_il=1\nmaxInMemoryCacheSize=500\ninMemoryCacheSize=100\n"
       "totalTimeoutInvalidations=0\n",
       "cont_name=quoteCache\ncache_il=1\nmaxInMemoryCacheSize=500\ninMemoryCacheSize=120\n"
       "totalTimeoutInvalidations=3\n"}},
     {
      "3c0000000e00000001000000f4010000780000000300000032000000",
      "3c0000000e0000000300000005000000c20100003c000000e8030000"}},
    {"ZEVCACHT", 68, 928, 544, 256, 924,
     {{"templ_name=/bank/quote.jsp\ncache_il=3\nhitsOnDisk=0\nhitsInMemory=800\nhitsRemote=0\n"
       "explicitInvalidations=5\nlruInvalidations=2\ntimeoutInvalidations=10\nentries=87\n"
       "percentEntry=21\nmisses=60\nrequestsFromClient=860\nrequestsFromJVM=0\n"
       "explicitInvalidationsFromMemory=4\nexplicitInvalidationsFromDisk=1\n"
       "explicitInvalidationsLocal=3\nexplicitInvalidationsRemote=2\nremoteCreations=0\nsummary=0\n",
       "templ_name=/bank/quote.jsp\ncache_il=3\nhitsOnDisk=0\nhitsInMemory=1400\nhitsRemote=0\n"
       "explicitInvalidations=8\nlruInvalidations=5\ntimeoutInvalidations=16\nentries=90\n"
       "percentEntry=22\nmisses=72\nrequestsFromClient=1472\nrequestsFromJVM=0\n"
       "explicitInvalidationsFromMemory=6\nexplicitInvalidationsFromDisk=2\n"
       "explicitInvalidationsLocal=5\nexplicitInvalidationsRemote=3\nremoteCreations=0\nsummary=0\n"},
      {"templ_name=baseCache\ncache_il=3\nhitsInMemory=900\nentries=95\npercentEntry=10\nmisses=70\n"
       "summary=1\n",
       "templ_name=baseCache\ncache_il=3\nhitsInMemory=1500\nentries=96\npercentEntry=10\nmisses=100\n"
       "summary=1\n"}},
     {
      "3c0000000e00000003000000000000002f62616e6b2f71756f74652e6a7370202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020200000000000000000"
      "58020000102700000000000000000000030000003200000003000000320000000600000064000000"
      "5a0000000c000000c800000064020000d82700000000000000000000020000002100000001000000"
      "10000000020000002100000001000000100000000000000000000000000000001600000000000000",
      "3c0000000e0000000300000001000000626173654361636865202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "2020202020202020202020202020202020202020202020202020202020202020ffffffffffffffff"
      "5802000010270000ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
      "600000001e000000f4010000ffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
      "ffffffffffffffffffffffffffffffffffffffffffffffffffffffff000000000a00000000000000"}},
    {"ZEVJ2C", 69, 884, 532, 256, 876,
     {{"fact_name=eis/AccountsCF\nj2c_il=3\nnumManagedConnections=5\nnumConnectionHandles=4\n"
       "numManagedConnectionsCreated=6\nnumManagedConnectionsDestroyed=1\n"
       "numManagedConnectionsAllocated=300\nnumManagedConnectionsReleased=298\nfaults=0\n"
       "freePoolSize=2/1\npoolSize=5/1\nconcurrentWaiters=0/3\npercentUsed=40/1\npercentMaxed=0/1\n"
       "avgWait=20/10\nuseTime=250/10\nconnectionPoolConfiguredMaxSize=10\nsummary=0\n",
       "fact_name=eis/AccountsCF\nj2c_il=3\nnumManagedConnections=6\nnumConnectionHandles=5\n"
       "numManagedConnectionsCreated=9\nnumManagedConnectionsDestroyed=1\n"
       "numManagedConnectionsAllocated=900\nnumManagedConnectionsReleased=897\nfaults=1\n"
       "freePoolSize=6/3\npoolSize=15/3\nconcurrentWaiters=3/6\npercentUsed=100/3\npercentMaxed=0/3\n"
       "avgWait=50/20\nuseTime=650/20\nconnectionPoolConfiguredMaxSize=10\nsummary=0\n"},
      {"fact_name=JCAConnectionPools\nj2c_il=3\nnumManagedConnections=8\n"
       "numManagedConnectionsAllocated=500\nsummary=1\n",
       "fact_name=JCAConnectionPools\nj2c_il=3\nnumManagedConnections=9\n"
       "numManagedConnectionsAllocated=1400\nsummary=1\n"}},
     {
      "3c0000004a4341436f6e6e656374696f6e506f6f6c73202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020200f000000030000000100000009000000ffffffff"
      "ffffffffffffffffffffffffffffffff84030000983a0000ffffffffffffffffffffffffffffffff"
      "ffffffffffffffffffffffffffffffffffffffffffffffffffffffff00000000ffffffff",
      "3c0000006569732f4163636f756e7473434620202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020200f00000003000000000000000600000005000000"
      "03000000320000000000000000000000580200001027000057020000ff2600000100000010000000"
      "d007000088130000010000003075000000000000b80b0000409c0000000000000a000000"}},
    {"ZEVTHRDP", 73, 836, 532, 256, 0,
     {{"tpool_name=WebContainer\nthread_il=3\nthreadCreates=20\nthreadDestroys=5\nactiveThreads=4/1\n"
       "poolSize=15/1\npercentMaxed=1/1\nfreePoolSize=11/1\nconfiguredMaxSize=50\nsummary=0\n",
       "tpool_name=WebContainer\nthread_il=3\nthreadCreates=26\nthreadDestroys=8\nactiveThreads=16/4\n"
       "poolSize=51/4\npercentMaxed=1/4\nfreePoolSize=35/4\nconfiguredMaxSize=50\nsummary=0\n"},
      {"tpool_name=ThreadPools\nthread_il=3\nthreadCreates=40\nthreadDestroys=10\nactiveThreads=8/1\n"
       "poolSize=30/1\nsummary=1\n",
       "tpool_name=ThreadPools\nthread_il=3\nthreadCreates=43\nthreadDestroys=10\nactiveThreads=20/3\n"
       "poolSize=90/3\nsummary=1\n"}},
     {
      "3c000000546872656164506f6f6c7320202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020200b00000003000000010000000300000032000000"
      "00000000000000007017000030750000ffffffffffffffffffffffff",
      "3c000000576562436f6e7461696e6572202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020200b00000003000000000000000600000064000000"
      "0300000032000000a00f0000e02e000000000000401f000032000000"}},
    {"ZEVWLMSR", 75, 600, 0, 0, 0,
     {{"cont_name=server1\nwlm_il=2\nnumIncomingRequests=120\nnumIncomingStrongAffinityRequests=10\n"
       "numIncomingNonAffinityRequests=110\nnumIncomingNonWLMObjectRequests=0\n"
       "numServerClusterUpdates=1\nnumOfWLMClientsServiced=3\nnumOfConcurrentRequests=1/10\n"
       "serverResponseTime=70/10\nserverWeight=2\n",
       "cont_name=server1\nwlm_il=2\nnumIncomingRequests=720\nnumIncomingStrongAffinityRequests=70\n"
       "numIncomingNonAffinityRequests=650\nnumIncomingNonWLMObjectRequests=0\n"
       "numServerClusterUpdates=2\nnumOfWLMClientsServiced=6\nnumOfConcurrentRequests=4/20\n"
       "serverResponseTime=370/20\nserverWeight=2\n"}},
     {
      "3c000000110000000200000058020000102700003c000000e80300001c0200002823000000000000"
      "00000000010000001000000003000000320000002c0100003075000002000000"}},
    {"ZEVORBR", 70, 556, 0, 0, 0,
     {{"cont_name=server1\norb_il=3\nconcurrentRequests=1/4\ntotalRequests=250\nreferenceLookupTime=40/10\n",
       "cont_name=server1\norb_il=3\nconcurrentRequests=7/10\ntotalRequests=850\n"
       "referenceLookupTime=100/20\n"}},
     {
      "3c0000001000000003000000e8030000580200001027000070170000"}},
    {"ZEVORBIN", 71, 804, 540, 256, 0,
     {{"intpt_name=com.telvor.SecurityInterceptor\norb_il=2\nprocessingTime=10/10\nsummary=0\n",
       "intpt_name=com.telvor.SecurityInterceptor\norb_il=2\nprocessingTime=40/20\nsummary=0\n"},
      {"intpt_name=Interceptors\norb_il=2\nprocessingTime=20/20\nsummary=1\n",
       "intpt_name=Interceptors\norb_il=2\nprocessingTime=100/40\nsummary=1\n"}},
     {
      "3c0000001000000002000000496e746572636570746f727320202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020a00f000001000000",
      "3c0000001000000002000000636f6d2e74656c766f722e5365637572697479496e74657263657074"
      "6f722020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
      "20202020202020202020202020202020202020202020202020202020b80b000000000000"}},
    {"ZEVWLMCL", 74, 560, 0, 0, 0,
     {{"cont_name=server1\nwlm_il=3\nnumOfOutgoingRequests=100\nnumClientClusterUpdates=1\n"
       "clientResponseTime=80/10\n",
       "cont_name=server1\nwlm_il=3\nnumOfOutgoingRequests=400\nnumClientClusterUpdates=1\n"
       "clientResponseTime=230/20\n"}},
     {
      "3c00000011000000030000002c010000881300000000000000000000983a0000"}},
    };
    // A function-local static is built on the first call, with initialisation that C++11 makes
    // safe against concurrent first calls. It lives until program exit, so the reference stays
    // valid for as long as callers keep it, and every call returns the same vector. Worked by the
    // rates rule above: ZEVWLMCL's numOfOutgoingRequests grows from 100 to 400, a growth of 300 at
    // 300*1000/60 = 5000 per 1000 seconds. ZEVCACHE's quoteCache totalTimeoutInvalidations grows
    // from 0 to 3, which gives a rate of 50.
    return fixtures;
}

// Both records of every pair are filed, one table after another in the fixtures' order. Each pair
// has no effect on the others. The interval-based golden values hold only because the two stamps
// are exactly 60 seconds apart, matching the interval that fileRecord stamps.
void fileServiceRecords(ZEVApplicationServerBase& server, unsigned long now) {
    // The loop iterates by const reference, so the fixtures stay shared and unmodified. A table
    // with a roll-up files four records, and a table without one files two.
    for (const ServiceFixture& f : serviceTableFixtures())
        for (const auto& record : f.records) {
            // The before record is stamped 60 seconds back, so with now at 1000 it is filed at 940
            // under id 1. The subtraction is unsigned, so a now below 60 wraps around to a very
            // large time rather than going negative.
            fileRecord(server, f.sampleType, record.first, now - 60, 1);
            // The current record is stamped exactly at now under id 2, so the interval between the
            // two records is the full 60 seconds. For example, ZEVTHRDP's WebContainer
            // threadCreates goes from 20 to 26 across it, a growth of 6.
            fileRecord(server, f.sampleType, record.second, now, 2);
        }
}

// Each manager pointer is swapped atomically to null before its old object is deleted. The pointer
// therefore never holds a deleted object, and a second call only deletes null, which does nothing.
// The nine deletes match the nine tables in the fixtures.
void deleteServiceTableManagers() {
    // The same exchange-then-delete step repeats for each table in turn. The order of the deletes
    // does not matter, because each one touches only its own manager pointer.
    delete zev_zevservs_static_manager.exchange(nullptr);
    delete zev_zevcache_static_manager.exchange(nullptr);
    delete zev_zevcacht_static_manager.exchange(nullptr);
    delete zev_zevj2c_static_manager.exchange(nullptr);
    delete zev_zevthrdp_static_manager.exchange(nullptr);
    delete zev_zevwlmsr_static_manager.exchange(nullptr);
    delete zev_zevorbr_static_manager.exchange(nullptr);
    delete zev_zevorbin_static_manager.exchange(nullptr);
    delete zev_zevwlmcl_static_manager.exchange(nullptr);
}
