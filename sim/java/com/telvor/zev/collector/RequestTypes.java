package com.telvor.zev.collector;

/** The request types of the collector session by number, with the names scenarios use. */
final class RequestTypes {
    static final int PING = 1;
    static final int POLL = 2;
    static final int RESPONSE = 5;
    static final int START_TRACE = 9;
    static final int STOP_TRACE = 10;
    static final int HEAP_COLLECTION = 13;

    private static final String[] NAMES = {
        null, "Ping", "Poll", "InitiateCollection", "StopCollection", "Response", "KillThread", "DumpJVM",
        "CollectWorkload", "StartTrace", "StopTrace", "SetExceptionWorkload", "WADetailedTrace", "HeapCollection",
        null, "CollectGCData", null, null, "SetInflightThreshold", "SetCapturePercent", "MonitorCollection",
        "RefreshInstrumentation",
    };

    private RequestTypes() {
    }

    /** The name of a request type; "Type<n>" for one without a name. */
    static String name(int type) {
        if (type >= 0 && type < NAMES.length && NAMES[type] != null) {
            return NAMES[type];
        }
        return "Type" + type;
    }
}
