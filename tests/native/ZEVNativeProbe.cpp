// Test-only natives for the harness: they read a trace ring back and change the process
// environment, which libzevprof itself never offers.

#include <jni.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "native/ZEVTraceRing.h"

// The process environment list, which emptyEnvironment points at an empty array.
extern char** environ;

namespace {

// A handle is the address of a ZEVTraceRing carried as an integer. It is cast back without any
// check.
const ZEVTraceRing* ring(jlong handle) {
  return reinterpret_cast<const ZEVTraceRing*>(static_cast<std::uintptr_t>(handle));
}

// Copies the Java byte array into a std::string of the same length. An empty array gives an empty
// string.
std::string bytes(JNIEnv* env, jbyteArray array) {
  std::string text(static_cast<std::size_t>(env->GetArrayLength(array)), '\0');
  env->GetByteArrayRegion(array, 0, static_cast<jsize>(text.size()),
                          reinterpret_cast<jbyte*>(&text[0]));
  return text;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL Java_com_telvor_zev_nativetest_Probe_ringEntryCount(JNIEnv*, jclass,
                                                                           jlong handle) {
  return ring(handle)->entryCount;
}

JNIEXPORT jint JNICALL Java_com_telvor_zev_nativetest_Probe_ringEntrySize(JNIEnv*, jclass,
                                                                          jlong handle) {
  return ring(handle)->entrySize;
}

JNIEXPORT jint JNICALL Java_com_telvor_zev_nativetest_Probe_ringNextSlot(JNIEnv*, jclass,
                                                                         jlong handle) {
  const ZEVTraceRing* r = ring(handle);
  // The slot index is the byte offset of the next write position divided by the slot size. For
  // example, an offset of 24 with 8-byte slots is slot 3.
  return static_cast<jint>((r->nextEntry.load() - r->bufferStart) / r->entrySize);
}

JNIEXPORT jbyteArray JNICALL Java_com_telvor_zev_nativetest_Probe_ringBuffer(JNIEnv* env, jclass,
                                                                            jlong handle) {
  const ZEVTraceRing* r = ring(handle);
  // The whole slot area, from bufferStart up to bufferEnd.
  const jsize size = static_cast<jsize>(r->bufferEnd - r->bufferStart);
  jbyteArray result = env->NewByteArray(size);
  // NewByteArray returns null when it fails, and that null is returned to Java.
  if (result != nullptr) {
    env->SetByteArrayRegion(result, 0, size, reinterpret_cast<const jbyte*>(r->bufferStart));
  }
  return result;
}

JNIEXPORT void JNICALL Java_com_telvor_zev_nativetest_Probe_flushStdout(JNIEnv*, jclass) {
  // Pushes C stdio output buffered by this process to its descriptor.
  std::fflush(stdout);
}

JNIEXPORT jint JNICALL Java_com_telvor_zev_nativetest_Probe_setEnvironment(JNIEnv* env, jclass,
                                                                           jbyteArray name,
                                                                           jbyteArray value) {
  const std::string n = bytes(env, name);
  const std::string v = bytes(env, value);
  // An overwrite flag of 1 replaces an existing value. The result is setenv's return value, 0 or
  // -1.
  return ::setenv(n.c_str(), v.c_str(), 1);
}

JNIEXPORT void JNICALL Java_com_telvor_zev_nativetest_Probe_clearEnvironment(JNIEnv*, jclass) {
  ::clearenv();
}

JNIEXPORT void JNICALL Java_com_telvor_zev_nativetest_Probe_emptyEnvironment(JNIEnv*, jclass) {
  // The array has static storage, so environ still points at valid memory after the call returns.
  static char* none[] = {nullptr};
  environ = none;
}

}  // extern "C"
