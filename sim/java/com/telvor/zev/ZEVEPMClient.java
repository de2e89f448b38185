package com.telvor.zev;

import com.telvor.zev.sim.Client;
import com.telvor.zev.sim.Engine;

/**
 * Simulated PMI client of the WebSphere 3.5 family. Every call is journalled and may be overridden
 * by the scenario; otherwise the simulated cell answers (see com.telvor.zev.sim). The calls that
 * name no family class are inherited.
 */
public class ZEVEPMClient extends Client {
    static final String FAMILY = "3.5";

    protected ZEVEPMClient(Engine engine) {
        super(engine);
    }

    public static ZEVEPMClient getEPMClient(int bootstrapPort, int traceLevel, String nodeName)
            throws ZEVEPMException {
        Engine e = new Engine(FAMILY, 35, nodeName, ZEVEPMException::new, ZEVEPMSample::new);
        return e.factory(ZEVEPMClient::new, "getEPMClient", bootstrapPort, traceLevel, nodeName);
    }

    // optional:begin (the jar variant without this method is built from this file without this block)
    public static boolean setTAV6LogFile(String path) throws ZEVEPMException {
        return Engine.setLogFile(FAMILY, ZEVEPMException::new, path);
    }
    // optional:end

    public ZEVEPMSample getWASInstances() throws ZEVEPMException {
        return (ZEVEPMSample) engine.wasInstances();
    }

    public ZEVEPMSample pingWASInstances(String server) throws ZEVEPMException {
        return (ZEVEPMSample) engine.pingWASInstances(server);
    }

    public void getEpmNameSpaces(String server) throws ZEVEPMException {
        engine.nameSpaces("getEpmNameSpaces", server);
    }

    public ZEVEPMSample getAdminServer() throws ZEVEPMException {
        return (ZEVEPMSample) engine.adminServer();
    }

    public ZEVEPMSample getAppServerSample(String server) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getAppServerSample", server);
    }

    public ZEVEPMSample getContainerSample(String server, String container) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getContainerSample", server, container);
    }

    public ZEVEPMSample getTransactionSample(String server, String container) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getTransactionSample", server, container);
    }

    public ZEVEPMSample getObjectPoolSample(String server, String container) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getObjectPoolSample", server, container);
    }

    public ZEVEPMSample getEJBSample(String server, String container, String ejb) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getEJBSample", server, container, ejb);
    }

    public ZEVEPMSample getEJBMethodSample(String server, String container, String ejb, String method)
            throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getEJBMethodSample", server, container, ejb, method);
    }

    public ZEVEPMSample getDBConnectPoolSample(String server, String dataSource) throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getDBConnectPoolSample", server, dataSource);
    }

    public ZEVEPMSample getApplicationSample(String server, String virtualHost, String application)
            throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getApplicationSample", server, virtualHost, application);
    }

    public ZEVEPMSample getServletSample(String server, String virtualHost, String application, String servlet)
            throws ZEVEPMException {
        return (ZEVEPMSample) engine.data("getServletSample", server, virtualHost, application, servlet);
    }
}
