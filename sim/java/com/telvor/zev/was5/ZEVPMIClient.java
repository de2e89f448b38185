package com.telvor.zev.was5;

import com.telvor.zev.sim.Client;
import com.telvor.zev.sim.Engine;
import java.util.List;

/**
 * Simulated PMI client of the WebSphere 5.x family. Every call is journalled and may be
 * overridden by the scenario; otherwise the simulated cell answers (see com.telvor.zev.sim). The
 * calls that name no family class are inherited.
 */
public class ZEVPMIClient extends Client {
    static final String FAMILY = "5.x";

    protected ZEVPMIClient(Engine engine) {
        super(engine);
    }

    public static ZEVPMIClient getPMIClient(String wasVersion, int traceLevel, String nodeName)
            throws ZEVPMIException {
        Engine e = new Engine(FAMILY, 50, nodeName, ZEVPMIException::new, ZEVPMISample::new);
        return e.factory(ZEVPMIClient::new, "getPMIClient", wasVersion, traceLevel, nodeName);
    }

    public static boolean setTAV6LogFile(String path) throws ZEVPMIException {
        return Engine.setLogFile(FAMILY, ZEVPMIException::new, path);
    }

    public ZEVPMISample getWASInstances() throws ZEVPMIException {
        return (ZEVPMISample) engine.wasInstances();
    }

    public ZEVPMISample pingWASInstances(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.pingWASInstances(server);
    }

    public void getPmiNameSpaces(String server) throws ZEVPMIException {
        engine.nameSpaces("getPmiNameSpaces", server);
    }

    public ZEVPMISample getAdminServer() throws ZEVPMIException {
        return (ZEVPMISample) engine.adminServer();
    }

    public ZEVPMISample getAppServerSample(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getAppServerSample", server);
    }

    public ZEVPMISample getContainerSample(String server, String container) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getContainerSample", server, container);
    }

    public ZEVPMISample getTransactionSample(String server, String container) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getTransactionSample", server, container);
    }

    public ZEVPMISample getObjectPoolSample(String server, String container) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getObjectPoolSample", server, container);
    }

    public ZEVPMISample getEJBSample(String server, String container, String ejb) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getEJBSample", server, container, ejb);
    }

    public ZEVPMISample getEJBMethodSample(String server, String container, String ejb, String method)
            throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getEJBMethodSample", server, container, ejb, method);
    }

    public ZEVPMISample getDBConnectPoolSample(String server, String dataSource) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getDBConnectPoolSample", server, dataSource);
    }

    public ZEVPMISample getApplicationSample(String server, String application) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getApplicationSample", server, application);
    }

    public ZEVPMISample getServletSample(String server, String application, String servlet)
            throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getServletSample", server, application, servlet);
    }

    public ZEVPMISample getCacheSample(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getCacheSample", server);
    }

    public ZEVPMISample getCacheTemplateSample(String server, String template) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getCacheTemplateSample", server, template);
    }

    public ZEVPMISample getJ2CPoolSample(String server, String factory) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getJ2CPoolSample", server, factory);
    }

    public ZEVPMISample getORBSample(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getORBSample", server);
    }

    public ZEVPMISample getORBInterceptorSample(String server, String interceptor) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getORBInterceptorSample", server, interceptor);
    }

    public ZEVPMISample getServletSessionsSample(String server, String application) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getServletSessionsSample", server, application);
    }

    public ZEVPMISample getThreadPoolSample(String server, String threadPool) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getThreadPoolSample", server, threadPool);
    }

    public ZEVPMISample getWLMServerSample(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getWLMServerSample", server);
    }

    public ZEVPMISample getWLMClientSample(String server) throws ZEVPMIException {
        return (ZEVPMISample) engine.data("getWLMClientSample", server);
    }

    /** Restarts the applications whose names match the comma-separated masks; answers their names. */
    public List<Object> restartApps(String server, String node, String masks) throws ZEVPMIException {
        return engine.restartApps(server, node, masks);
    }

    public int setupJVMConfig(String wasPath, String productHome, String agentParmFile, String controlFile,
                              String profilerLibDir, String bootClassPath) throws ZEVPMIException {
        return engine.setupJVMConfig(wasPath, productHome, agentParmFile, controlFile, profilerLibDir,
                                     bootClassPath);
    }

    public int processConfigRequest(String server, boolean workloadAnalysis, boolean verboseGC)
            throws ZEVPMIException {
        return engine.processConfigRequest(server, workloadAnalysis, verboseGC);
    }
}
