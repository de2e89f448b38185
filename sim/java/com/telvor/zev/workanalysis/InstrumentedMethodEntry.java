// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class InstrumentedMethodEntry {
    private InstrumentedMethodEntry() {}

    public static native long getMVSTCBAddress();
}
