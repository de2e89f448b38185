package com.telvor.zev;

import com.telvor.zev.sim.ClientException;

/** The error the simulated 3.5 client reports (see ClientException). */
public class ZEVEPMException extends ClientException {
    private static final long serialVersionUID = 1L;

    public ZEVEPMException(int messageId, int status, String[] vars) {
        super(messageId, status, vars);
    }
}
