package com.telvor.zev.sim;

/**
 * What the family sample sets carry: rows of keyword=value lines of one sample type. Each family
 * answers its own subclass, whose name the agent resolves.
 */
public abstract class ClientSample {
    private final String[] rows;
    private final int sampleType;

    protected ClientSample(String[] rows, int sampleType) {
        this.rows = rows.clone();
        this.sampleType = sampleType;
    }

    public int getSampleSize() {
        return rows.length;
    }

    public String getARow(int index) {
        return rows[index];
    }

    public int getSampleType() {
        return sampleType;
    }
}
