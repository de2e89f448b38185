// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class BackgroundThread {
    private BackgroundThread() {}

    public static native int getCurrentASIDNative();

    public static native int getCurrentProcessIdNative();

    public static native String getStartParms();

    public static native String getCommandPromptParms();

    public static native String getCurrentAddressSpaceName();

    public static native int getCurrentAddressSpaceStartSTCKValue();
}
