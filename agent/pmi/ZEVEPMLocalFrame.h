// A JNI local frame of the collector thread, popped on every way out of its scope, a raise
// included, so every local reference made inside dies with it. A push that fails leaves an
// OutOfMemoryError pending, which is cleared at once; require() then raises code 32.
//
// Not copyable; used on the thread that owns the JNI environment only.
#pragma once

#include <jni.h>

class ZEVEPMLocalFrame {
public:
    ZEVEPMLocalFrame(JNIEnv* env, int capacity);
    ~ZEVEPMLocalFrame();
    ZEVEPMLocalFrame(const ZEVEPMLocalFrame&) = delete;
    ZEVEPMLocalFrame& operator=(const ZEVEPMLocalFrame&) = delete;

    bool isPushed() const { return pushed; }
    // Raises 32 into the caller's recovery frame when the frame could not be pushed.
    void require() const;

private:
    JNIEnv* env;
    bool pushed;
};
