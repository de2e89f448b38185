/*
 * Holds the server tables' fixture records and files them under a server. In each table's record
 * pairs, the first is filed as interval 1 a minute before now and the second as interval 2 at now.
 * fileOwnRecords does the same for the server's own type 1 record, adding roll-up totals and a CPU
 * figure. fileWorkloadSamples adds HTTP session, overview and type 64 samples whose anchors
 * WorkloadSample makes. deleteServerTableManagers releases the group's managers at the end.
 */
#include "ServerTablesKit.h"

#include "agent/anchors/YLTAppSrvOverviewAnchor.h"
#include "agent/anchors/ZEVHTTPAnchor.h"
#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/samples/pmi/ZEVAppServerSample.h"
#include "agent/tables/ZEVServerTables.h"

// The vector is a function-local static, initialised once on the first call; every call answers
// the same vector.
const std::vector<ServerTableFixture>& tableFixtures() {
    // Each entry's records are pairs of key=value sample strings; fileFixtureRecords files each
    // pair's first as interval 1 and its second as interval 2. Counters grow between the two, as
    // bank's totalRequests goes from 900 to 1500. A record may leave keywords out, as the
    // OrderContainer and OrderBean records do. Besides Transfer's millisecond loadedSince, the
    // servlet records carry -1 (Login) and 0 (Epoch).
    static const std::vector<ServerTableFixture> fixtures = {
    {"ZEVEBOP",
     4,
     804,
     660,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\nbop_il=3\ngetsFromPool=440\ngetsFound=420\nreturnsToPool=430\n"
       "returnsDiscarded=4\ndrainsFromPool=3\navgDrainSize=12/3\npoolSize=10/1\nsummary=0\n",
       "cont_name=EJBContainer1\nbop_il=3\ngetsFromPool=500\ngetsFound=480\nreturnsToPool=490\n"
       "returnsDiscarded=10\ndrainsFromPool=3\navgDrainSize=12/3\npoolSize=10/1\nsummary=0\n"},
      {"cont_name=OrderBeans\nbop_il=3\ngetsFromPool=10\ngetsFound=9\nreturnsToPool=10\n"
       "returnsDiscarded=0\ndrainsFromPool=0\navgDrainSize=0/0\npoolSize=2/1\nsummary=1\n",
       "cont_name=OrderBeans\nbop_il=1\ngetsFromPool=130\ngetsFound=129\nreturnsToPool=130\n"
       "returnsDiscarded=0\ndrainsFromPool=1\navgDrainSize=4/1\npoolSize=3/1\nsummary=1\n"}},
     "OrderBeans",
     "3c0000004f726465724265616e732020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020780000007800000078000000"
     "0000000001000000a00f0000ffffffffd0070000d0070000d0070000000000001000000001000000"
     "06000000ffffffffffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVTRANS",
     3,
     892,
     664,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\ntrans_il=3\nactiveTrans=1/2\navgTranDuration=4000/90\n"
       "numBeansPerTran=270/90\nnumMethodsPerTran=450/90\nnumTransactions=240\n"
       "numTransCommitted=236\nnumTransRolledBack=4\nglobalTransBegun=70\nglobalTransInvolved=80\n"
       "localTransBegun=170\nactiveGlobalTrans=3\nactiveLocalTrans=4\nglobalTranDuration=5000/70\n"
       "localTranDuration=3000/170\nglobalBeforeCompletionDuration=400/70\n"
       "globalPrepareDuration=600/70\nglobalCommitDuration=800/70\n"
       "localBeforeCompletionDuration=200/170\nlocalCommitDuration=400/170\nnumOptimization=1\n"
       "globalTransCommitted=68\nlocalTransCommitted=169\nglobalTransRolledBack=2\n"
       "localTransRolledBack=1\nglobalTransTimeout=0\nlocalTransTimeout=0\nsummary=0\n",
       "cont_name=EJBContainer1\ntrans_il=3\nactiveTrans=1/2\navgTranDuration=4500/100\n"
       "numBeansPerTran=300/100\nnumMethodsPerTran=500/100\nnumTransactions=300\n"
       "numTransCommitted=295\nnumTransRolledBack=5\nglobalTransBegun=100\nglobalTransInvolved=110\n"
       "localTransBegun=200\nactiveGlobalTrans=3\nactiveLocalTrans=4\nglobalTranDuration=6000/100\n"
       "localTranDuration=4000/200\nglobalBeforeCompletionDuration=500/100\n"
       "globalPrepareDuration=700/100\nglobalCommitDuration=900/100\n"
       "localBeforeCompletionDuration=300/200\nlocalCommitDuration=500/200\nnumOptimization=7\n"
       "globalTransCommitted=98\nlocalTransCommitted=199\nglobalTransRolledBack=2\n"
       "localTransRolledBack=1\nglobalTransTimeout=0\nlocalTransTimeout=0\nsummary=0\n"}},
     "EJBContainer1",
     "3c00000003000000454a42436f6e7461696e65723120202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020203c0000003b000000"
     "01000000ffffffff50c30000b80b000088130000e8030000d7030000100000000000000005000000"
     "1e0000001e0000001e000000f4010000f40100000000000000000000000000003582000035820000"
     "050d0000050d0000050d0000050d0000050d0000060000001e0000001e0000000000000000000000"
     "000000000000000064000000f40100000000000000000000000000000000000000000000"},
    {"ZEVDBCONP",
     7,
     1024,
     664,
     256,
     "dbname=",
     {{"dbname=jdbc/Accounts\ndcp_il=3\nnumCreates=10\nnumDestroys=1\nnumAllocates=300\nnumReturns=295\n"
       "concurrentWaiters=0/5\nfaults=0\navgWaitTime=10/5\navgTimeHeld=200/5\npoolSize=10/1\n"
       "percentUsed=20/1\npercentMaxed=0/1\nprepStmtCacheDiscards=0\n"
       "connectionPoolConfiguredMaxSize=20\nsummary=0\n",
       "dbname=jdbc/Accounts\ndcp_il=3\nnumCreates=12\nnumDestroys=2\nnumAllocates=900\nnumReturns=895\n"
       "concurrentWaiters=0/10\nfaults=0\navgWaitTime=30/10\navgTimeHeld=400/10\npoolSize=10/1\n"
       "percentUsed=30/2\npercentMaxed=0/1\nprepStmtCacheDiscards=0\n"
       "connectionPoolConfiguredMaxSize=20\nsummary=0\n"}},
     "jdbc/Accounts",
     "3c000000030000006a6462632f4163636f756e747320202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202002000000010000005802000000000000"
     "ffffffff00000000a00f0000409c000010270000ffffffff21000000100000001027000000000000"
     "00000000030000000000000000000000580200001027000014000000ffffffffffffffffffffffff"
     "ffffffffffffffff"},
    {"ZEVAPP",
     8,
     924,
     724,
     128,
     "appl_name=",
     {{"appl_name=bank\nvhost_name=default_host\nserve_il=3\nweb_il=3\nwebsub_il=3\nnumLoadedServlets=3\n"
       "numReloads=0\nconcurrentRequests=1/10\nresponseTime=800/2\nnumErrors=1\ntotalRequests=900\n"
       "summary=0\n",
       "appl_name=bank\nvhost_name=default_host\nserve_il=3\nweb_il=3\nwebsub_il=3\nnumLoadedServlets=3\n"
       "numReloads=0\nconcurrentRequests=1/15\nresponseTime=1200/4\nnumErrors=2\ntotalRequests=1500\n"
       "summary=0\n"},
      {"appl_name=shop\nvhost_name=admin_host\nserve_il=1\nweb_il=1\nwebsub_il=1\nnumLoadedServlets=1\n"
       "numReloads=0\nconcurrentRequests=0/1\nresponseTime=10/1\nnumErrors=0\ntotalRequests=10\n"
       "summary=1\n",
       "appl_name=shop\nvhost_name=admin_host\nserve_il=5\nweb_il=1\nwebsub_il=1\nnumLoadedServlets=1\n"
       "numReloads=1\nconcurrentRequests=0/2\nresponseTime=20/2\nnumErrors=0\ntotalRequests=20\n"
       "summary=1\n"}},
     "bank",
     "3c00000064656661756c745f686f7374202020202020202020202020202020202020202020202020"
     "2020202020202020202020202020202020202020202020202020202062616e6b2020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202001000000"
     "5802000000000000400d030010000000102700000300000000000000000000000400000003000000"
     "03000000ffffffffffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVCONTNR",
     2,
     996,
     660,
     64,
     "cont_name=",
     {{"cont_name=EJBContainer1\ncont_il=3\navgMethodRt=1000/80\ntotalMethodCalls=680\nstatelessBeansLive=3/"
       "1\n"
       "statelessBeanInstantiates=10\nstatelessBeanDestroys=2\nentityBeansLive=29/1\nentityBeansActive=11/1\n"
       "instantiates=50\ndestroys=10\ncreates=7\nremoves=8\nactivates=170\npassivates=150\nloads=340\nstores="
       "100\n"
       "statefulBeansLive=3/1\nstatefulBeansActive=1/1\nconcurrentLives=6/1\nconcurrentActives=12/1\n"
       "activeMethods=1/1\navgCreateTime=20/8\navgRemoveTime=10/8\nsummary=0\n",
       "cont_name=EJBContainer1\ncont_il=3\navgMethodRt=1400/100\ntotalMethodCalls=800\nstatelessBeansLive=4/"
       "1\n"
       "statelessBeanInstantiates=12\nstatelessBeanDestroys=2\nentityBeansLive=30/1\nentityBeansActive=12/1\n"
       "instantiates=60\ndestroys=10\ncreates=9\nremoves=8\nactivates=200\npassivates=150\nloads=400\nstores="
       "120\n"
       "statefulBeansLive=3/1\nstatefulBeansActive=1/1\nconcurrentLives=8/2\nconcurrentActives=13/2\n"
       "activeMethods=2/2\navgCreateTime=30/10\navgRemoveTime=20/10\nsummary=0\n"},
      {"cont_name=OrderContainer\ncont_il=1\navgMethodRt=100/10\ntotalMethodCalls=10\nsummary=0\n",
       "cont_name=OrderContainer\ncont_il=1\navgMethodRt=300/20\ntotalMethodCalls=70\nsummary=0\n"}},
     "EJBContainer1",
     "3c000000454a42436f6e7461696e6572312020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020204e000078000000ffffffff"
     "ffffffffffffffffffffffffd0070000ffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffff3c00000014000000ffffffffffffffffffffffff"
     "ffffffffffffffffffffffffe80300004d010000ffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "0000000007000000881300008813000002000000000000001e000000000000000c00000000000000"
     "e8030000d0070000e80300002100000000000000f401000000000000c80000000000000003000000"
     "ffffffffffffffffffffffffffffffffffffffff"},
    {"ZEVEJB",
     5,
     1020,
     732,
     128,
     "bean_name=",
     {{"cont_name=EJBContainer1\nbean_name=AccountBean\nbean_il=3\nbean_type=2\nbop_il=3\nmethodRt=1000/90\n"
       "methodCalls=340\nactiveMethods=1/"
       "1\ninstantiates=17\ndestroys=5\ncreates=44\nremoves=40\nactivates=94\n"
       "passivates=80\nloads=170\nstores=60\ngetsFromPool=440\ngetsFound=420\nreturnsToPool=430\n"
       "returnsDiscarded=4\ndrainsFromPool=3\navgDrainSize=4/1\npoolSize=10/1\nconcurrentLives=10/3\n"
       "concurrentActives=5/1\navgCreateTime=20/8\navgRemoveTime=10/8\n",
       "cont_name=EJBContainer1\nbean_name=AccountBean\nbean_il=3\nbean_type=2\nbop_il=3\nmethodRt=1200/100\n"
       "methodCalls=400\nactiveMethods=1/"
       "1\ninstantiates=20\ndestroys=5\ncreates=50\nremoves=40\nactivates=100\n"
       "passivates=80\nloads=200\nstores=60\ngetsFromPool=500\ngetsFound=480\nreturnsToPool=490\n"
       "returnsDiscarded=10\ndrainsFromPool=3\navgDrainSize=4/1\npoolSize=10/1\nconcurrentLives=12/4\n"
       "concurrentActives=5/1\navgCreateTime=30/10\navgRemoveTime=20/10\n"},
      {"cont_name=OrderContainer\nbean_name=OrderBean\nbean_il=1\nbean_type=1\nbop_il=1\nmethodRt=50/5\n"
       "methodCalls=5\n",
       "cont_name=OrderContainer\nbean_name=OrderBean\nbean_il=1\nbean_type=1\nbop_il=1\nmethodRt=150/10\n"
       "methodCalls=605\n"}},
     "AccountBean",
     "3c0000000300000003000000454a42436f6e7461696e657231202020202020202020202020202020"
     "2020202020202020202020202020202020202020202020202020202020202020202020204163636f"
     "756e744265616e202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "2020202002000000060000000000000000000000060000001e000000000000000300000000000000"
     "ffffffffd0070000204e00003c000000ffffffff64000000000000000000000064000000f4010000"
     "000000003200000000000000e80300003c0000003c0000003c0000000600000000000000ffffffff"
     "ffffffffe8030000e8030000e80300006400000000000000070000008813000088130000ffffffff"
     "ffffffff"},
    {"ZEVEJBMTD",
     6,
     1152,
     856,
     128,
     "mthd_name=",
     {{"cont_name=EJBContainer1\nbean_name=AccountBean\nmthd_name=deposit\nbeanm_il=3\nmethodCalls=400\n"
       "methodRt=2000/400\n",
       "cont_name=EJBContainer1\nbean_name=AccountBean\nmthd_name=deposit\nbeanm_il=3\nmethodCalls=700\n"
       "methodRt=2900/700\n"},
      {"cont_name=OrderContainer\nbean_name=OrderBean\nmthd_name=place\nbeanm_il=1\nmethodCalls=10\n"
       "methodRt=100/10\n",
       "cont_name=OrderContainer\nbean_name=OrderBean\nmthd_name=place\nbeanm_il=1\nmethodCalls=70\n"
       "methodRt=400/70\n"}},
     "deposit",
     "3c00000003000000454a42436f6e7461696e65723120202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020204163636f756e7442"
     "65616e20202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "6465706f736974202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020204163636f756e744265616e2e6465706f73697420202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "202020202020202020202020202020202c010000b80b00008813000008000000ffffffffffffffff"
     "ffffffffffffffffffffffffffffffff"},
    {"ZEVSERVLT",
     9,
     1184,
     856,
     128,
     "svlt_name=",
     {{"appl_name=bank\nvhost_name=default_host\nsvlt_name=Transfer\njspPath=/transfer.jsp\nserve_il=3\n"
       "numErrors=2\ntotalRequests=300\nconcurrentRequests=2/10\nresponseTime=600/300\n"
       "loadedSince=1765000000000\nis_jsp=1\n",
       "appl_name=bank\nvhost_name=default_host\nsvlt_name=Transfer\njspPath=/transfer.jsp\nserve_il=3\n"
       "numErrors=5\ntotalRequests=900\nconcurrentRequests=8/20\nresponseTime=2400/900\n"
       "loadedSince=1765000000000\nis_jsp=1\n"},
      {"appl_name=shop\nvhost_name=admin_host\nsvlt_name=Login\nserve_il=1\nnumErrors=0\ntotalRequests=10\n"
       "concurrentRequests=0/1\nresponseTime=10/10\nloadedSince=-1\nis_jsp=0\n",
       "appl_name=shop\nvhost_name=admin_host\nsvlt_name=Login\nserve_il=1\nnumErrors=0\ntotalRequests=70\n"
       "concurrentRequests=1/3\nresponseTime=70/70\nloadedSince=-1\nis_jsp=0\n"},
      {"appl_name=shop\nvhost_name=admin_host\nsvlt_name=Epoch\nserve_il=2\ntotalRequests=1\n"
       "loadedSince=0\nis_jsp=0\n",
       "appl_name=shop\nvhost_name=admin_host\nsvlt_name=Epoch\nserve_il=2\ntotalRequests=2\n"
       "loadedSince=0\nis_jsp=0\n"}},
     "Transfer",
     "3c0000000300000064656661756c745f686f73742020202020202020202020202020202020202020"
     "202020202020202020202020202020202020202020202020202020202020202062616e6b20202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "5472616e736665722020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202f7472616e736665722e6a737020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020202020202020202020202020202020202020202020202020"
     "20202020202020202020202020202020030000005802000058020000b80b00003132353132303630"
     "353436343030303032000000102700000100000004000000ffffffffffffffffffffffffffffffff"
     "ffffffffffffffff"},
};
    // Answers a reference to the static vector, which lives until the program ends.
    return fixtures;
}

// Picks the anchor by sample type: 33 gets an HTTP anchor under application "bank" and 39 an
// overview anchor. Any other type, including 64 from fileWorkloadSamples, gets an in-flight
// summary anchor of a servlet in bank. The process id is fixed at 4711, which in the console host
// is the first server, the only one given these samples. Each call makes a new anchor.
RWCollectable* WorkloadSample::getResourceAnchor() const {
    switch (type) {
    case 33: return new ZEVHTTPAnchor(name.c_str(), "bank");
    case 39: return new YLTAppSrvOverviewAnchor(4711, name.c_str(), "");
    default: return new ZEVInflightSummaryAnchor(4711, "servlet", "bank", name.c_str(), 1, 1);
    }
}

// Builds a sample of the given type from a key=value record string. It stamps the time and a
// 60-second interval, then saves it as a normal sample under the interval id.
void fileRecord(ZEVApplicationServerBase& server, int type, const char* record, unsigned long time, unsigned id) {
    ZEVSample* sample = ZEVSample::buildFromSampleString(type, record);
    // On a failed build ASSERT_NE records a fatal failure and returns from this function only, so
    // nothing is filed and the caller carries on.
    ASSERT_NE(sample, nullptr) << record;
    sample->saveNumericData(ZEVSample::SampleTimeKey, static_cast<long long>(time));
    sample->saveNumericData(ZEVSample::IntervalKey, 60);
    // The sample is handed to saveSample; nothing here deletes it.
    server.saveSample(sample, ZEVResourceAnchor::NormalSample, id);
}

// Files both halves of every record pair of every table. With now = 1000, the first goes in at 940
// as interval 1 and the second at 1000 as interval 2. Each before-record is filed just ahead of
// its now-record.
void fileFixtureRecords(ZEVApplicationServerBase& server, unsigned long now) {
    for (const ServerTableFixture& f : tableFixtures())
        for (const auto& record : f.records) {
            fileRecord(server, f.sampleType, record.first, now - 60, 1);
            fileRecord(server, f.sampleType, record.second, now, 2);
        }
}

namespace {
// The server's own records, an interval apart, in the keywords of the later versions.
const char* const RecordBefore =
    "session_il=3\notp_il=3\nwc_il=3\njvm_il=3\nthread_il=3\nfreeMemory=100000\ntotalMemory=300000\n"
    "usedMemory=200000\ncreatedSessions=100\ninvalidatedSessions=40\nfinalizedSessions=10\n"
    "sessionLifeTime=60000/40\nsessionInvalidateTime=3000/40\nactiveSessions=20/10\nliveSessions=50/10\n"
    "orb_threadCreates=10\norb_threadDestroys=5\nconfiguredMaxSize=50\norb_ActiveThreads=4/2\n"
    "orb_poolSize=10/2\norb_percentMaxed=0/2\nwc_threadCreates=20\nwc_threadDestroys=10\n"
    "wc_ActiveThreads=6/2\nwc_poolSize=20/2\nwc_percentMaxed=10/2\nwebContainerConfiguredMaxSize=50\n"
    "threadCreates=4\nthreadDestroys=2\nactiveThreads=2/2\npoolSize=6/2\npercentMaxed=0/2\n";
// RecordNow is dated sixty seconds after RecordBefore. createdSessions goes from 100 to 160, and
// usedMemory drops from 200000 to 180000 while totalMemory stays 300000.
const char* const RecordNow =
    "session_il=3\notp_il=3\nwc_il=3\njvm_il=3\nthread_il=3\nfreeMemory=120000\ntotalMemory=300000\n"
    "usedMemory=180000\ncreatedSessions=160\ninvalidatedSessions=70\nfinalizedSessions=16\n"
    "sessionLifeTime=120000/70\nsessionInvalidateTime=4500/70\nactiveSessions=50/20\nliveSessions=110/20\n"
    "orb_threadCreates=13\norb_threadDestroys=5\nconfiguredMaxSize=50\norb_ActiveThreads=10/4\n"
    "orb_poolSize=22/4\norb_percentMaxed=0/4\nwc_threadCreates=26\nwc_threadDestroys=13\n"
    "wc_ActiveThreads=16/4\nwc_poolSize=40/4\nwc_percentMaxed=30/4\nwebContainerConfiguredMaxSize=50\n"
    "threadCreates=7\nthreadDestroys=2\nactiveThreads=5/4\npoolSize=14/4\npercentMaxed=0/4\n";

// Builds a type 1 sample from the record, adds ten roll-up totals and the CPU figure, then stamps
// it and saves it as fileRecord does. totals is read by index 0 to 9 without checks, so it must
// hold at least ten values.
void fileOwn(ZEVApplicationServerBase& server, const char* record, long long cpu, unsigned long time, unsigned id,
             std::vector<long long> totals) {
    ZEVSample* sample = ZEVSample::buildFromSampleString(1, record);
    ASSERT_NE(sample, nullptr);
    // The static_cast relies on a type 1 string building a ZEVAppServerSample; nothing checks it
    // at run time.
    auto* own = static_cast<ZEVAppServerSample*>(sample);
    own->saveRollUpValues(totals[0], totals[1], totals[2], totals[3], totals[4], totals[5], totals[6], totals[7],
                          totals[8], totals[9]);
    // Key 316 takes the cpu argument: 30000 for the earlier record and 36000 for the later, 6000
    // apart across the 60-second interval.
    own->saveNumericData(316, cpu);
    own->saveNumericData(ZEVSample::SampleTimeKey, static_cast<long long>(time));
    own->saveNumericData(ZEVSample::IntervalKey, 60);
    // Interval ids 1 and 2 from fileOwnRecords match the ids fileFixtureRecords uses for the same
    // two times.
    server.saveSample(own, ZEVResourceAnchor::NormalSample, id);
}
}  // namespace

void fileOwnRecords(ZEVApplicationServerBase& server, unsigned long now) {
    // Several totals equal fixture figures of the same time. 240, 236 and 4 are the first ZEVTRANS
    // record's numTransactions, numTransCommitted and numTransRolledBack. 10 and 300 are the first
    // ZEVDBCONP record's numCreates and numAllocates, and 900 is bank's first totalRequests.
    fileOwn(server, RecordBefore, 30000, now - 60, 1, {2, 100, 240, 236, 4, 10, 1, 300, 1, 900});
    // The same holds at now: 300, 295 and 5 come from the second ZEVTRANS record, 12 and 900 from
    // the second ZEVDBCONP record, and 1500 from bank's second totalRequests.
    fileOwn(server, RecordNow, 36000, now, 2, {2, 130, 300, 295, 5, 12, 2, 900, 2, 1500});
}

void fileWorkloadSamples(ZEVApplicationServerBase& server, unsigned long now) {
    // id is incremented before each save, so the seven samples take ids 11 to 17 in call order.
    unsigned id = 10;
    // The lambda captures id by reference, so each call sees the previous increment; every sample
    // is built with the same time, now.
    auto file = [&](int type, const char* name, std::map<int, long long> keys) {
        server.saveSample(new WorkloadSample(type, name, std::move(keys), now), ZEVResourceAnchor::NormalSample, ++id);
    };
    file(33, "session1", {{773, 5}, {778, 3}});
    // session2 carries -1 under key 778 where session1 has 3, and 7 under key 773 where session1
    // has 5.
    file(33, "session2", {{773, 7}, {778, -1}});
    // The two overview samples share the name "overview" and differ only in their key values and
    // their ids, 13 and 14.
    file(39, "overview", {{839, 1}, {840, 2}, {841, 3}});
    file(39, "overview", {{839, 40}, {840, 8}, {841, 9}});
    // Three type 64 samples with no keys, one per thread name; their anchors come from the default
    // case of WorkloadSample::getResourceAnchor.
    for (const char* thread : {"t1", "t2", "t3"}) file(64, thread, {});
}

// Releases the managers of the server table group. ConsoleHost::run resets the framework's
// requests before calling it.
void deleteServerTableManagers() { ZEVServerTables::group().releaseManagers(); }
