// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class TransportableData {
    private TransportableData() {}

    public static native Object convertText(Object text, int first, int second);
}
