/*
 * Wraps the real WebSphere configuration services in a recorder. install registers a factory that
 * makes the real service object and wraps it, and it resets the journal and the answer to code 0.
 * Both profiler set-up calls go through record, which appends one journal line under the mutex and
 * copies the current answer. Depending on that answer, it then leaves a Java exception pending,
 * forwards the call to the real services or returns the stored code.
 */
#include "RecordingConfigServices.h"

#include "agent/websphere/ZEVWASConfigServices.h"

#include <mutex>

namespace {
std::mutex mutex;
std::vector<std::string> recorded;
RecordingConfigServices::Answer answerHow = RecordingConfigServices::AnswerCode;
unsigned answerCode = 0;

ZEVEPMConfigServices* create(const char* wasPath, const char* home, const char* binPath, const char* parmFilePath,
                             unsigned port) {
    return new RecordingConfigServices(
        ZEVWASConfigServices::createWASConfigServices(wasPath, home, binPath, parmFilePath, port));
}

std::string text(const char* value) { return value ? value : "null"; }
}  // namespace

void RecordingConfigServices::install() {
    // The real registration first: it also installs the scripting client's runner.
    ZEVWASConfigServices::registerServices();
    // The wrapping factory is registered with the real version reader, so only the object each
    // factory call makes differs from the real registration.
    ZEVEPMConfigServices::registerServices(&create, &ZEVWASConfigServices::getFullWASVersionStatic);
    std::lock_guard<std::mutex> hold(mutex);
    recorded.clear();
    answerHow = AnswerCode;
    answerCode = 0;
}

void RecordingConfigServices::answer(Answer how, unsigned code) {
    std::lock_guard<std::mutex> hold(mutex);
    answerHow = how;
    answerCode = code;
}

std::vector<std::string> RecordingConfigServices::journal() {
    std::lock_guard<std::mutex> hold(mutex);
    return recorded;
}

RecordingConfigServices::RecordingConfigServices(ZEVEPMConfigServices* services) : real(services) {}
RecordingConfigServices::~RecordingConfigServices() = default;

unsigned RecordingConfigServices::record(const char* kind, JNIEnv* env, const char* host, const char* server,
                                         int port, int wla, int verboseGC, const char* controlFile) {
    // The answer is copied inside the lock and acted on outside it, so JNI calls and real set-ups
    // never run with the mutex held.
    Answer how;
    unsigned code;
    {
        std::lock_guard<std::mutex> hold(mutex);
        recorded.push_back(std::string(kind) + " env=" + (env ? "set" : "null") + " host=" + text(host) +
                           " server=" + text(server) + " port=" + std::to_string(port) + " wla=" +
                           std::to_string(wla) + " gc=" + std::to_string(verboseGC) + " file=" + text(controlFile));
        how = answerHow;
        code = answerCode;
    }
    // Without an env no exception can be thrown, so this answer then falls through to the stored
    // code.
    if (how == LeaveJavaExceptionPending && env) {
        jclass type = env->FindClass("java/lang/IllegalStateException");
        if (type) env->ThrowNew(type, "left by the configuration services");
        // The caller gets 0 with an IllegalStateException still pending on its thread.
        return 0;
    }
    // kind is either "clone" or "setup", so its first letter chooses the real method to forward
    // to.
    if (how == RealSetup)
        return kind[0] == 'c' ? real->setupWASCloneConfiguration(env, host, server, port, wla, verboseGC, controlFile)
                              : real->setupWASConfiguration(env, host, server, port, wla, verboseGC, controlFile);
    return code;
}

unsigned RecordingConfigServices::setupWASConfiguration(JNIEnv* env, const char* host, const char* server, int port,
                                                        int wla, int verboseGC, const char* controlFile) {
    return record("setup", env, host, server, port, wla, verboseGC, controlFile);
}

unsigned RecordingConfigServices::setupWASCloneConfiguration(JNIEnv* env, const char* host, const char* server,
                                                             int port, int wla, int verboseGC,
                                                             const char* controlFile) {
    return record("clone", env, host, server, port, wla, verboseGC, controlFile);
}
