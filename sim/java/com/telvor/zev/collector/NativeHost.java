package com.telvor.zev.collector;

import com.telvor.zev.workanalysis.BackgroundThread;
import com.telvor.zev.workanalysis.Globals;
import com.telvor.zev.workanalysis.InstrumentedStack;

/**
 * What the stand-in asks of libzevprof, as the data collector does: its process id, the native
 * library's build level and the CPU time of its threads. The library is required: without it
 * the stand-in does not start.
 */
final class NativeHost {
    private static final ThreadLocal<Long> TOKEN =
        ThreadLocal.withInitial(() -> InstrumentedStack.registerWithProfilerNative(0));

    private NativeHost() {
    }

    static void load() {
        System.loadLibrary("zevprof");
    }

    static long processId() {
        return BackgroundThread.getCurrentProcessIdNative();
    }

    static int buildLevel() {
        return Globals.getNativeLibraryBuildLevel();
    }

    /** The calling thread's CPU time in microseconds. */
    static long threadCpuMicros() {
        return InstrumentedStack.getCurrentThreadCPUTimeNative(TOKEN.get());
    }
}
