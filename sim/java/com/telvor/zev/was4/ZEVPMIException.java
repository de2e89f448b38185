package com.telvor.zev.was4;

/** The error the simulated 4.0 client reports: the agent's message number, its parameters, and 0 as status when fatal. */
public class ZEVPMIException extends Exception {
    private static final long serialVersionUID = 1L;
    private final int errMessageId;
    private final int errStatus;
    private final String[] errVars;

    public ZEVPMIException(int messageId, int status, String[] vars) {
        super("ZEV client error " + messageId);
        this.errMessageId = messageId;
        this.errStatus = status;
        this.errVars = vars == null ? new String[0] : vars.clone();
    }

    public int getErrMessageId() {
        return errMessageId;
    }

    public String[] getErrVars() {
        return errVars.clone();
    }

    public int getErrStatus() {
        return errStatus;
    }
}
