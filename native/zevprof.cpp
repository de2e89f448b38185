// The native methods of the data collector's classes in com.telvor.zev.workanalysis.
// The library raises no Java exception; when the JVM refuses an allocation the native returns
// null and leaves the JVM's own exception pending for the collector.

#include <jni.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

#include "agent/runtime/ZEVPortable.h"
#include "native/ZEVJavaText.h"
#include "native/ZEVNativeHost.h"
#include "native/ZEVTraceRing.h"

// The process environment as POSIX keeps it: a null-terminated array of NAME=value texts, read by
// getEnvVars.
extern char** environ;

namespace {

// The hex dump into a target text, lines and their line ends in order.
void SnapHex(const unsigned char* data, int length, const char* title, std::string& target) {
  // Clearing first means that text left by an earlier use of target never comes before the dump;
  // each line the dump hands over is appended with its exact size.
  target.clear();
  ZEVSnapHexLines(data, length, title,
                  [&target](const char* line, std::size_t size) { target.append(line, size); });
}

// The modified UTF-8 characters of a Java string, released when the holder goes.
class UtfChars {
 public:
  // A null jstring is never passed to GetStringUTFChars, so chars_ stays null. get() then cannot
  // tell a null text from a failed conversion, so callers compare with the jstring themselves.
  UtfChars(JNIEnv* env, jstring text)
      : env_(env), text_(text), chars_(text != nullptr ? env->GetStringUTFChars(text, nullptr)
                                                       : nullptr) {}
  // Release needs the same env and jstring, so a holder must end within the native call that made
  // it.
  ~UtfChars() {
    if (chars_ != nullptr) {
      env_->ReleaseStringUTFChars(text_, chars_);
    }
  }
  // Copies are forbidden so that the characters are released exactly once.
  UtfChars(const UtfChars&) = delete;
  UtfChars& operator=(const UtfChars&) = delete;
  const char* get() const { return chars_; }

 private:
  JNIEnv* env_;
  jstring text_;
  const char* chars_;
};

jstring newJavaString(JNIEnv* env, const std::string& hostText) {
  // NewStringUTF expects modified UTF-8, so the host bytes are converted first. If the JVM refuses
  // the allocation, the result is null and its exception is left pending.
  const std::string text = ZEVToModifiedUtf8(hostText.data(), hostText.size());
  return env->NewStringUTF(text.c_str());
}

}  // namespace

extern "C" {

// ---- BackgroundThread: MVS address-space facts; fixed answers on this host ----

JNIEXPORT jint JNICALL Java_com_telvor_zev_workanalysis_BackgroundThread_getCurrentASIDNative(
    JNIEnv*, jclass) {
  return 0;
}

JNIEXPORT jint JNICALL
Java_com_telvor_zev_workanalysis_BackgroundThread_getCurrentProcessIdNative(JNIEnv*, jclass) {
  return static_cast<jint>(::getpid());
}

JNIEXPORT jstring JNICALL Java_com_telvor_zev_workanalysis_BackgroundThread_getStartParms(
    JNIEnv*, jclass) {
  return nullptr;
}

JNIEXPORT jstring JNICALL
Java_com_telvor_zev_workanalysis_BackgroundThread_getCommandPromptParms(JNIEnv*, jclass) {
  return nullptr;
}

JNIEXPORT jstring JNICALL
Java_com_telvor_zev_workanalysis_BackgroundThread_getCurrentAddressSpaceName(JNIEnv*, jclass) {
  return nullptr;
}

JNIEXPORT jint JNICALL
Java_com_telvor_zev_workanalysis_BackgroundThread_getCurrentAddressSpaceStartSTCKValue(JNIEnv*,
                                                                                      jclass) {
  return 0;
}

// ---- AgentConnection ----

JNIEXPORT jobjectArray JNICALL Java_com_telvor_zev_workanalysis_AgentConnection_createHexDumpString(
    JNIEnv* env, jclass, jbyteArray data, jstring title) {
  // A null array answers null with no Java exception pending, unlike the JVM allocation failures
  // below.
  if (data == nullptr) {
    return nullptr;
  }
  try {
    const jsize length = env->GetArrayLength(data);
    // The bytes are copied out with one region call, so the dump works on its own copy. An empty
    // array skips the call and dumps from an empty vector.
    std::vector<unsigned char> copy(static_cast<std::size_t>(length));
    if (length > 0) {
      env->GetByteArrayRegion(data, 0, length, reinterpret_cast<jbyte*>(copy.data()));
      // If the region copy raised an exception, it stays pending for the collector.
      if (env->ExceptionCheck()) {
        return nullptr;
      }
    }
    std::string text;
    {
      // The title's characters are released as soon as the dump is built, before any further JVM
      // allocations.
      const UtfChars titleChars(env, title);
      // A title that exists but gives no characters means the JVM refused the allocation; a null
      // title reaches SnapHex as a null pointer.
      if (title != nullptr && titleChars.get() == nullptr) {
        return nullptr;
      }
      SnapHex(copy.data(), static_cast<int>(length), titleChars.get(), text);
    }
    // An empty array dumps nothing; it still answers one (empty) line.
    if (text.empty() || text.back() != '\n') {
      // After this, every line ends in '\n', so the count of '\n' is the line count and the loop
      // below finds an end for each line. For example, "a\nb" becomes "a\nb\n", which is 2 lines.
      text += '\n';
    }
    const auto lines = static_cast<jsize>(std::count(text.begin(), text.end(), '\n'));
    // String is a final class, so the title's class is java.lang.String and saves a lookup by
    // name.
    jclass elementClass =
        title != nullptr ? env->GetObjectClass(title) : env->FindClass("java/lang/String");
    if (elementClass == nullptr) {
      return nullptr;
    }
    jobjectArray result = env->NewObjectArray(lines, elementClass, nullptr);
    // The array keeps its own class, so the local class reference can be dropped at once.
    env->DeleteLocalRef(elementClass);
    if (result == nullptr) {
      return nullptr;
    }
    std::size_t start = 0;
    for (jsize i = 0; i < lines; ++i) {
      const std::size_t end = text.find('\n', start);
      // Each '\n' becomes a zero so that NewStringUTF reads just one line starting at start; the
      // text is not read as a whole again.
      text[end] = '\0';
      jstring line = env->NewStringUTF(text.c_str() + start);
      if (line == nullptr) {
        // The partly filled array is dropped, and the JVM's exception stays pending.
        env->DeleteLocalRef(result);
        return nullptr;
      }
      env->SetObjectArrayElement(result, i, line);
      // Dropping each line's local reference after storing it keeps a long dump from piling up
      // local references.
      env->DeleteLocalRef(line);
      start = end + 1;
    }
    return result;
  } catch (const std::bad_alloc&) {
    // bad_alloc from the vector or string gives null with no Java exception pending.
    return nullptr;
  }
}

// ---- TransportableData ----

JNIEXPORT jobject JNICALL Java_com_telvor_zev_workanalysis_TransportableData_convertText(
    JNIEnv*, jclass, jobject text, jint, jint) {
  // The object comes back unchanged; both int arguments are ignored.
  return text;
}

// ---- Globals ----

JNIEXPORT void JNICALL Java_com_telvor_zev_workanalysis_Globals_writeToMVSConsoleNative(
    JNIEnv*, jclass, jstring) {}

JNIEXPORT jint JNICALL Java_com_telvor_zev_workanalysis_Globals_getNativeLibraryBuildLevel(
    JNIEnv*, jclass) {
  return CurrentBuildLevel;
}

JNIEXPORT jboolean JNICALL Java_com_telvor_zev_workanalysis_Globals_testJavaCompatibleBuildLevel(
    JNIEnv*, jclass, jint level) {
  // Levels from LowestJavaBuildLevel upwards are accepted: 1203318 gives JNI_TRUE and 1203317
  // gives JNI_FALSE.
  return level >= LowestJavaBuildLevel ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jstring JNICALL
Java_com_telvor_zev_workanalysis_Globals_getWorkloadConfigurationFileNameFromProfiler(JNIEnv*,
                                                                                    jclass) {
  return nullptr;
}

JNIEXPORT jstring JNICALL Java_com_telvor_zev_workanalysis_Globals_getCurrentWorkingDirectoryNative(
    JNIEnv* env, jclass) {
  try {
    std::string directory;
    if (!getCurrentWorkingDirectory(directory)) {
      // When the host cannot give the directory, the result is null with no exception pending.
      return nullptr;
    }
    return newJavaString(env, directory);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// ---- Collector ----

JNIEXPORT jlong JNICALL Java_com_telvor_zev_workanalysis_Collector_initializeInternalTrace(
    JNIEnv*, jclass, jint entryCount, jint entrySize) {
  // A failed creation (bad sizes, a buffer over 2^31-1 bytes, or no memory) reaches Java as handle
  // 0, which writeToInternalTraceNative then ignores.
  return static_cast<jlong>(ZEVCreateTraceRing(entryCount, entrySize));
}

JNIEXPORT void JNICALL Java_com_telvor_zev_workanalysis_Collector_writeToInternalTraceNative(
    JNIEnv* env, jclass, jlong handle, jstring text) {
  // Checking first means a missing ring or text costs no conversion.
  if (handle == 0 || text == nullptr) {
    return;
  }
  const UtfChars chars(env, text);
  if (chars.get() != nullptr) {
    // Modified UTF-8 has no zero byte inside a text, so strlen covers the whole text; the ring
    // cuts it to entrySize.
    ZEVWriteTraceRing(handle, chars.get(), std::strlen(chars.get()));
  }
}

JNIEXPORT jlong JNICALL Java_com_telvor_zev_workanalysis_Collector_getNumBytesFreeAtLastGC(
    JNIEnv*, jclass) {
  // Both heap figures are answered with -1 on this host.
  return -1;
}

JNIEXPORT jlong JNICALL Java_com_telvor_zev_workanalysis_Collector_getTotalBytesAtLastGC(
    JNIEnv*, jclass) {
  return -1;
}

// ---- InstrumentedMethodEntry ----

JNIEXPORT jlong JNICALL Java_com_telvor_zev_workanalysis_InstrumentedMethodEntry_getMVSTCBAddress(
    JNIEnv*, jclass) {
  return 0;
}

// ---- InstrumentedStack ----

JNIEXPORT jlong JNICALL
Java_com_telvor_zev_workanalysis_InstrumentedStack_registerWithProfilerNative(JNIEnv*, jclass,
                                                                             jint) {
  // The int argument is ignored; the token is the calling thread's kernel thread id.
  return static_cast<jlong>(getCurrentThreadToken());
}

JNIEXPORT jlong JNICALL
Java_com_telvor_zev_workanalysis_InstrumentedStack_getCurrentThreadCPUTimeNative(JNIEnv*, jclass,
                                                                                jlong token) {
  // The token may name another thread; the result is 0 when that thread no longer lives. At debug
  // level 2 (ALL), each call and its result is printed to stdout.
  const std::int64_t microseconds = getThreadCPUTimeInMicroSeconds(token);
  if (Get_ZEV_Debug() == 2) {
    std::printf("ZEVP0001I: getCurrentThreadCPUTimeNative _Token %" PRId64 " returns %" PRId64
                "\n",
                static_cast<std::int64_t>(token), microseconds);
  }
  return static_cast<jlong>(microseconds);
}

// ---- StaticConfigDataSampleSource ----

JNIEXPORT jobjectArray JNICALL Java_com_telvor_zev_workanalysis_StaticConfigDataSampleSource_getEnvVars(
    JNIEnv* env, jclass) {
  char** entries = environ;
  // A null environment and an empty one both answer null, with no Java exception pending.
  if (entries == nullptr) {
    return nullptr;
  }
  jsize count = 0;
  while (entries[count] != nullptr) {
    ++count;
  }
  if (count == 0) {
    return nullptr;
  }
  // The frame needs room for the array and one entry at a time: each entry's reference is
  // dropped once it is stored, so an environment of any size fits.
  if (env->PushLocalFrame(4) != 0) {
    return nullptr;
  }
  // Every return after PushLocalFrame pops the frame, so no local reference survives a failure.
  jclass stringClass = env->FindClass("java/lang/String");
  if (stringClass == nullptr) {
    env->PopLocalFrame(nullptr);
    return nullptr;
  }
  jobjectArray result = env->NewObjectArray(count, stringClass, nullptr);
  if (result == nullptr) {
    env->PopLocalFrame(nullptr);
    return nullptr;
  }
  try {
    // The loop also stops at a null entry; any array elements left over then stay null.
    for (jsize i = 0; i < count && entries[i] != nullptr; ++i) {
      jstring entry = newJavaString(env, entries[i]);
      if (entry == nullptr) {
        env->PopLocalFrame(nullptr);
        return nullptr;
      }
      env->SetObjectArrayElement(result, i, entry);
      env->DeleteLocalRef(entry);
    }
  } catch (const std::bad_alloc&) {
    env->PopLocalFrame(nullptr);
    return nullptr;
  }
  // PopLocalFrame frees the frame's references and gives back a fresh local reference to the
  // array, valid in the caller's frame.
  return static_cast<jobjectArray>(env->PopLocalFrame(result));
}

}  // extern "C"
