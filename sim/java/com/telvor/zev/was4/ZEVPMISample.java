package com.telvor.zev.was4;

import com.telvor.zev.sim.ClientSample;

/** One sample set of the simulated 4.0 client (see ClientSample). */
public class ZEVPMISample extends ClientSample {
    public ZEVPMISample(String[] rows, int sampleType) {
        super(rows, sampleType);
    }
}
