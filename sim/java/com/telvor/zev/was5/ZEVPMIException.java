package com.telvor.zev.was5;

import com.telvor.zev.sim.ClientException;

/** The error the simulated 5.x and 6.x client reports (see ClientException). */
public class ZEVPMIException extends ClientException {
    private static final long serialVersionUID = 1L;

    public ZEVPMIException(int messageId, int status, String[] vars) {
        super(messageId, status, vars);
    }
}
