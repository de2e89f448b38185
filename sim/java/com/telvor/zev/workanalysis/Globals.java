// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class Globals {
    private Globals() {}

    public static native void writeToMVSConsoleNative(String text);

    public static native int getNativeLibraryBuildLevel();

    public static native boolean testJavaCompatibleBuildLevel(int level);

    public static native String getWorkloadConfigurationFileNameFromProfiler();

    public static native String getCurrentWorkingDirectoryNative();
}
