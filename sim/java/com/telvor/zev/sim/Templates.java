package com.telvor.zev.sim;

/**
 * Row templates of the simulated cell, one per sample type: the keyword=value lines of one PMI
 * record. Value forms:
 * <ul>
 * <li>$var: a name of the resource ($server, $cont, $bean, ...);</li>
 * <li>@module: the server's instrumentation level of that PMI module;</li>
 * <li>c:BASE:RATE: a counter, BASE + RATE per second since the server started;</li>
 * <li>s:AVG:RATE: a statistic "total/count", count growing by RATE per second, average AVG;</li>
 * <li>g:LOW:HIGH: a gauge that swings between LOW and HIGH;</li>
 * <li>anything else: taken as written.</li>
 * </ul>
 */
final class Templates {
    private Templates() {
    }

    /** Application server, clients before version 5. */
    static final String[] APPSERVER_PRE5 = {
        "session_il=@servletSessionsModule", "otp_il=@threadPoolModule",
        "memFree=g:40000:90000", "memTotal=262144", "memSize=g:170000:220000",
        "activeSessions=s:6:0.2", "liveSessions=s:25:0.2", "sessionLifetime=s:180000:0.05",
        "invalidatedSessionTime=s:1200:0.05", "sessionsCreated=c:40:0.05",
        "invalidatedSessions=c:20:0.04", "finalizedSessions=c:20:0.04",
        "numActiveThreads=s:4:1", "totalNumThreads=s:15:1", "percentTimeMaxed=s:1:1",
        "threadCreates=c:20:0.02", "threadDestroys=c:5:0.02", "configuredMaxSize=50",
    };

    /** Application server, clients of version 5 and later. */
    static final String[] APPSERVER_V5 = {
        "session_il=@servletSessionsModule", "otp_il=@threadPoolModule", "wc_il=@webAppModule",
        "jvm_il=@jvmRuntimeModule", "thread_il=@threadPoolModule",
        "freeMemory=g:40000:90000", "totalMemory=262144", "usedMemory=g:170000:220000",
        "activeSessions=s:6:0.2", "liveSessions=s:25:0.2", "sessionLifeTime=s:180000:0.05",
        "sessionInvalidateTime=s:1200:0.05", "createdSessions=c:40:0.05",
        "invalidatedSessions=c:20:0.04", "finalizedSessions=c:20:0.04",
        "orb_ActiveThreads=s:2:0.5", "orb_poolSize=s:10:0.5", "orb_percentMaxed=s:0:0.5",
        "orb_threadCreates=c:10:0.01", "orb_threadDestroys=c:2:0.01",
        "wc_ActiveThreads=s:5:1", "wc_poolSize=s:20:1", "wc_percentMaxed=s:1:1",
        "wc_threadCreates=c:20:0.02", "wc_threadDestroys=c:5:0.02",
        "threadCreates=c:30:0.03", "threadDestroys=c:8:0.03", "activeThreads=s:7:1.5",
        "poolSize=s:30:1.5", "percentMaxed=s:1:1.5",
        "configuredMaxSize=50", "webContainerConfiguredMaxSize=50",
    };

    static final String[] CONTAINER = {
        "cont_name=$cont", "cont_il=@beanModule", "avgMethodRt=s:14:2", "totalMethodCalls=c:800:2",
        "statelessBeansLive=s:4:0.3", "statelessBeanInstantiates=c:12:0.01",
        "statelessBeanDestroys=c:2:0.005", "entityBeansLive=s:30:0.3", "entityBeansActive=s:12:0.3",
        "instantiates=c:60:0.05", "destroys=c:10:0.02", "creates=c:30:0.05", "removes=c:8:0.02",
        "activates=c:200:0.4", "passivates=c:150:0.3", "loads=c:400:0.8", "stores=c:120:0.3",
        "statefulBeansLive=s:3:0.2", "statefulBeansActive=s:1:0.2", "summary=0",
    };

    static final String[] TRANSACTION = {
        "cont_name=$cont", "trans_il=@transactionModule", "activeTrans=s:1:0.5",
        "avgTranDuration=s:45:0.5", "numTransactions=c:300:0.5", "numTransCommitted=c:295:0.5",
        "numTransRolledBack=c:5:0.01", "globalTransBegun=c:100:0.2", "localTransBegun=c:200:0.3",
        "globalTranDuration=s:60:0.2", "localTranDuration=s:20:0.3",
        "globalTransCommitted=c:98:0.2", "localTransCommitted=c:199:0.3",
        "globalTransRolledBack=c:2:0.004", "localTransRolledBack=c:1:0.002",
        "globalTransTimeout=c:0:0.0005", "localTransTimeout=c:0:0", "summary=0",
    };

    static final String[] OBJECT_POOL = {
        "cont_name=$cont", "bop_il=@beanModule", "getsFromPool=c:500:1", "getsFound=c:480:1",
        "returnsToPool=c:490:1", "returnsDiscarded=c:10:0.02", "drainsFromPool=c:3:0.002",
        "avgDrainSize=s:4:0.002", "poolSize=s:10:0.3", "summary=0",
    };

    static final String[] EJB = {
        "cont_name=$cont", "bean_name=$bean", "bean_il=@beanModule", "methodRt=s:12:1",
        "methodCalls=c:400:1", "activeMethods=s:1:1", "instantiates=c:20:0.01",
        "destroys=c:5:0.005", "creates=c:50:0.05", "removes=c:40:0.04", "activates=c:100:0.2",
        "passivates=c:80:0.15", "loads=c:200:0.4", "stores=c:60:0.1",
        "concurrentLives=s:15:0.3", "concurrentActives=s:5:0.3", "avgCreateTime=s:3:0.05",
        "avgRemoveTime=s:2:0.04",
    };

    static final String[] EJB_METHOD = {
        "cont_name=$cont", "bean_name=$bean", "mthd_name=$method", "beanm_il=@beanModule",
        "methodRt=s:9:0.5", "methodCalls=c:200:0.5",
    };

    static final String[] DB_POOL = {
        "dbname=$ds", "dcp_il=@connectionPoolModule", "numCreates=c:12:0.01",
        "numDestroys=c:2:0.005", "numAllocates=c:900:1.2", "numReturns=c:895:1.2",
        "concurrentWaiters=s:0:0.5", "faults=c:0:0.001", "avgWaitTime=s:3:0.5",
        "avgTimeHeld=s:40:1.2", "poolSize=s:10:0.5", "percentUsed=s:30:0.5",
        "percentMaxed=s:0:0.5", "prepStmtCacheDiscards=c:0:0.01",
        "connectionPoolConfiguredMaxSize=20", "summary=0",
    };

    static final String[] WEB_APP = {
        "appl_name=$app", "vhost_name=$vhost", "serve_il=@webAppModule", "web_il=@webAppModule",
        "websub_il=@webAppModule", "numLoadedServlets=3", "numReloads=c:0:0.0005",
        "concurrentRequests=s:1:1.5", "responseTime=s:35:1.5", "numErrors=c:2:0.01",
        "totalRequests=c:1500:1.5", "summary=0",
    };

    static final String[] SERVLET = {
        "appl_name=$app", "vhost_name=$vhost", "svlt_name=$servlet", "jspPath=$jsp",
        "is_jsp=$isjsp", "serve_il=@webAppModule", "concurrentRequests=s:1:0.7",
        "responseTime=s:30:0.7", "numErrors=c:1:0.005", "totalRequests=c:700:0.7",
        "loadedSince=$start",
    };

    static final String[] CACHE = {
        "cont_name=$cache", "cache_il=@cacheModule", "maxInMemoryCacheSize=1000",
        "inMemoryCacheSize=g:200:600", "totalTimeoutInvalidations=c:30:0.05",
    };

    static final String[] CACHE_TEMPLATE = {
        "templ_name=$templ", "cache_il=@cacheModule", "hitsOnDisk=c:0:0", "hitsInMemory=c:800:1",
        "hitsRemote=c:0:0", "explicitInvalidations=c:5:0.01", "lruInvalidations=c:2:0.005",
        "timeoutInvalidations=c:10:0.02", "entries=g:50:120", "misses=c:60:0.1",
        "requestsFromClient=c:860:1.1", "requestsFromJVM=c:0:0", "remoteCreations=c:0:0",
        "summary=0",
    };

    static final String[] J2C_POOL = {
        "fact_name=$fact", "j2c_il=@j2cModule", "numManagedConnections=g:3:6",
        "numConnectionHandles=g:2:5", "numManagedConnectionsCreated=c:6:0.002",
        "numManagedConnectionsDestroyed=c:1:0.001", "numManagedConnectionsAllocated=c:300:0.6",
        "numManagedConnectionsReleased=c:298:0.6", "faults=c:0:0", "freePoolSize=s:2:0.3",
        "poolSize=s:5:0.3", "concurrentWaiters=s:0:0.3", "percentUsed=s:40:0.3",
        "percentMaxed=s:0:0.3", "avgWait=s:2:0.6", "useTime=s:25:0.6",
        "connectionPoolConfiguredMaxSize=10", "summary=0",
    };

    static final String[] ORB = {
        "cont_name=$server", "orb_il=@orbPerfModule", "concurrentRequests=s:1:0.4",
        "totalRequests=c:250:0.4", "referenceLookupTime=s:4:0.1",
    };

    static final String[] ORB_INTERCEPTOR = {
        "intpt_name=$intpt", "orb_il=@orbPerfModule", "processingTime=s:1:0.4", "summary=0",
    };

    static final String[] SERVLET_SESSIONS = {
        "appl_name=$app", "session_il=@servletSessionsModule", "createdSessions=c:40:0.05",
        "invalidatedSessions=c:20:0.04", "sessionLifeTime=s:180000:0.04", "activeSessions=s:3:0.2",
        "liveSessions=s:20:0.2", "noRoomForNewSession=c:0:0", "cacheDiscards=c:0:0",
        "affinityBreaks=c:0:0", "timeSinceLastActivated=s:30000:0.2",
        "invalidatedViaTimeout=c:18:0.04", "activateNonExistSessions=c:0:0", "summary=0",
    };

    static final String[] THREAD_POOL = {
        "tpool_name=$tpool", "thread_il=@threadPoolModule", "threadCreates=c:20:0.02",
        "threadDestroys=c:5:0.02", "activeThreads=s:4:1", "poolSize=s:15:1", "percentMaxed=s:1:1",
        "freePoolSize=s:11:1", "configuredMaxSize=50", "summary=0",
    };

    static final String[] WLM_CLIENT = {
        "cont_name=$server", "wlm_il=@wlmModule", "numOfOutgoingRequests=c:100:0.2",
        "numClientClusterUpdates=c:1:0.0005", "clientResponseTime=s:8:0.2",
    };

    static final String[] WLM_SERVER = {
        "cont_name=$server", "wlm_il=@wlmModule", "numIncomingRequests=c:120:0.2",
        "numIncomingStrongAffinityRequests=c:10:0.02", "numIncomingNonAffinityRequests=c:110:0.18",
        "numIncomingNonWLMObjectRequests=c:0:0", "numServerClusterUpdates=c:1:0.0005",
        "numOfWLMClientsServiced=c:3:0.001", "numOfConcurrentRequests=s:1:0.2",
        "serverResponseTime=s:7:0.2", "serverWeight=2",
    };
}
