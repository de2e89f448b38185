package com.telvor.zev.nativetest;

/** Test-only natives of the harness library: ring read-back and environment changes. */
final class Probe {
    private Probe() {}

    static native int ringEntryCount(long handle);

    static native int ringEntrySize(long handle);

    static native int ringNextSlot(long handle);

    static native byte[] ringBuffer(long handle);

    static native void flushStdout();

    static native int setEnvironment(byte[] name, byte[] value);

    static native void clearEnvironment();

    static native void emptyEnvironment();
}
