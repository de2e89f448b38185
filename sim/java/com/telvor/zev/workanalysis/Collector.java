// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class Collector {
    private Collector() {}

    public static native long initializeInternalTrace(int entryCount, int entrySize);

    public static native void writeToInternalTraceNative(long handle, String text);

    public static native long getNumBytesFreeAtLastGC();

    public static native long getTotalBytesAtLastGC();
}
