// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements, so the library can be exercised by a real JVM.
package com.telvor.zev.workanalysis;

public final class TransportableData {
    private TransportableData() {}

    public static native Object convertText(Object text, int first, int second);
}
