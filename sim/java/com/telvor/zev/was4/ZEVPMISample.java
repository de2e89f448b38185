package com.telvor.zev.was4;

/** One sample set of the simulated 4.0 client: rows of keyword=value lines of one sample type. */
public class ZEVPMISample {
    private final String[] rows;
    private final int sampleType;

    public ZEVPMISample(String[] rows, int sampleType) {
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
