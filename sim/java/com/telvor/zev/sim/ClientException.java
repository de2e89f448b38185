package com.telvor.zev.sim;

/**
 * What the family client exceptions carry: the agent's message number, its parameters, and 0 as
 * status when fatal. Each family throws its own subclass, whose name the agent resolves.
 */
public abstract class ClientException extends Exception {
    private static final long serialVersionUID = 1L;
    private final int errMessageId;
    private final int errStatus;
    private final String[] errVars;

    protected ClientException(int messageId, int status, String[] vars) {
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
