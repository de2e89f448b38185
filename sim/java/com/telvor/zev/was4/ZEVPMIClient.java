package com.telvor.zev.was4;

import com.telvor.zev.sim.Client;
import com.telvor.zev.sim.Engine;

/**
 * Simulated PMI client of the WebSphere 4.0 family. Every call is journalled and may be
 * overridden by the scenario; otherwise the simulated cell answers (see com.telvor.zev.sim). The
 * calls that name no family class are inherited.
 */
public class ZEVPMIClient extends Client {
    static final String FAMILY = "4.0";

    protected ZEVPMIClient(Engine engine) {
        super(engine);
    }

    public static ZEVPMIClient getPMIClient(int bootstrapPort, int traceLevel, String nodeName)
            throws ZEVPMIException {
        Engine e = new Engine(FAMILY, 40, nodeName, ZEVPMIException::new, ZEVPMISample::new);
        return e.factory(ZEVPMIClient::new, "getPMIClient", bootstrapPort, traceLevel, nodeName);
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
}
