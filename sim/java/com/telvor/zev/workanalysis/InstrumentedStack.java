// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class InstrumentedStack {
    private InstrumentedStack() {}

    public static native long registerWithProfilerNative(int unused);

    public static native long getCurrentThreadCPUTimeNative(long token);
}
