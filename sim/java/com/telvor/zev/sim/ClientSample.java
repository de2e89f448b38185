package com.telvor.zev.sim;

/**
 * What the family sample sets carry: rows of keyword=value lines of one sample type. Each family
 * answers its own subclass, whose name the agent resolves.
 */
public abstract class ClientSample {
    private final String[] rows;
    private final int sampleType;
    private Throwable failure;

    protected ClientSample(String[] rows, int sampleType) {
        this.rows = rows.clone();
        this.sampleType = sampleType;
    }

    /** Makes getSampleSize throw this (a client exception) instead of answering. */
    public void failWith(Throwable t) {
        failure = t;
    }

    public int getSampleSize() {
        if (failure != null) {
            throw ClientSample.<RuntimeException>sneaky(failure);
        }
        return rows.length;
    }

    @SuppressWarnings("unchecked")
    private static <T extends Throwable> T sneaky(Throwable t) throws T {
        throw (T) t;
    }

    public String getARow(int index) {
        return rows[index];
    }

    public int getSampleType() {
        return sampleType;
    }
}
