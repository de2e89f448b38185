package com.telvor.zev;

import com.telvor.zev.sim.ClientSample;

/** One sample set of the simulated 3.5 client (see ClientSample). */
public class ZEVEPMSample extends ClientSample {
    public ZEVEPMSample(String[] rows, int sampleType) {
        super(rows, sampleType);
    }
}
