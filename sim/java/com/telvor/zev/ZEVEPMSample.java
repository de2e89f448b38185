package com.telvor.zev;

/** One sample set of the simulated 3.5 client: rows of keyword=value lines of one sample type. */
public class ZEVEPMSample {
    private final String[] rows;
    private final int sampleType;

    public ZEVEPMSample(String[] rows, int sampleType) {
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
