package com.telvor.zev.was5;

import com.telvor.zev.sim.Engine;

/** Simulated PMI client of the WebSphere 6.0 and 6.1 families; its calls are those of 5.x. */
public class ZEVWAS6PMIClient extends ZEVPMIClient {
    protected ZEVWAS6PMIClient(Engine engine) {
        super(engine);
    }

    public static ZEVWAS6PMIClient getWAS6PMIClient(String wasVersion, int traceLevel, String nodeName)
            throws ZEVPMIException {
        int code = wasVersion != null && wasVersion.startsWith("6.1") ? 61 : 60;
        Engine e = new Engine("6.x", code, nodeName, ZEVPMIException::new, ZEVPMISample::new);
        return e.factory(ZEVWAS6PMIClient::new, "getWAS6PMIClient", wasVersion, traceLevel, nodeName);
    }
}
