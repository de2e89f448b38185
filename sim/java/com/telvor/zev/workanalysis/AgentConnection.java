// Stand-in for the data collector class of the same name: it declares the natives that
// libzevprof implements. The libzevprof test harness and the data-collector stand-in
// (zevcollector.jar) both use this one copy.
package com.telvor.zev.workanalysis;

public final class AgentConnection {
    private AgentConnection() {}

    public static native String[] createHexDumpString(byte[] data, String title);
}
