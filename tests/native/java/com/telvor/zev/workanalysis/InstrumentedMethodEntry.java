// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements, so the library can be exercised by a real JVM.
package com.telvor.zev.workanalysis;

public final class InstrumentedMethodEntry {
    private InstrumentedMethodEntry() {}

    public static native long getMVSTCBAddress();
}
