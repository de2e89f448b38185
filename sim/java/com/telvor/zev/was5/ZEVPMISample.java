package com.telvor.zev.was5;

import com.telvor.zev.sim.ClientSample;

/** One sample set of the simulated 5.x and 6.x client (see ClientSample). */
public class ZEVPMISample extends ClientSample {
    public ZEVPMISample(String[] rows, int sampleType) {
        super(rows, sampleType);
    }
}
