package com.telvor.zev.sim;

/** An error of the simulated client, turned by the engine into the family's client exception. */
public final class Fault extends RuntimeException {
    private static final long serialVersionUID = 1L;

    /** The client's message numbers that the agent gives a meaning of its own. */
    public static final int NOT_REACHABLE = 101;
    public static final int INVALID_RESOURCE = 110;
    public static final int PMI_NOT_ENABLED = 115;

    public final int id;
    public final int status;
    public final String[] vars;

    public Fault(int id, int status, String... vars) {
        super("client error " + id);
        this.id = id;
        this.status = status;
        this.vars = vars;
    }
}
