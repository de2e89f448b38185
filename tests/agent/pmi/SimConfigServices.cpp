/*
 * Stands in for the configuration services. install stores the version and the security mode under
 * a mutex and registers a factory and a version reader. Each object the factory makes counts
 * toward made(), takes its bootstrap port from the factory's port argument and copies the version
 * at construction; the security mode is read at each createPropertiesFile call. getJavaVersion
 * asks the JVM at most once, and createPropertiesFile writes the client security file as the mode
 * says.
 */
#include "SimConfigServices.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex settingsMutex;
std::string installedVersion;
SimConfigServices::Security installedSecurity = SimConfigServices::SecurityOn;
std::atomic<int> madeCount{0};

// The port argument is turned into text and parsed back by the constructor, which uses it as the
// bootstrap port.
ZEVEPMConfigServices* create(const char*, const char*, const char*, const char*, unsigned port) {
    madeCount.fetch_add(1);
    return new SimConfigServices(std::to_string(port).c_str());
}

RWCString readVersion(const char*) {
    std::lock_guard<std::mutex> hold(settingsMutex);
    return RWCString(installedVersion.c_str());
}
}  // namespace

void SimConfigServices::install(const std::string& v, Security security) {
    {
        std::lock_guard<std::mutex> hold(settingsMutex);
        installedVersion = v;
        installedSecurity = security;
    }
    ZEVEPMConfigServices::registerServices(&create, &readVersion);
}

int SimConfigServices::made() { return madeCount.load(); }

SimConfigServices::SimConfigServices(const char* fallbackPort)
    : port(std::atoi(fallbackPort)), version(readVersion(nullptr)) {}

const char* SimConfigServices::getFullWASVersion() const { return version.data(); }

RWCString SimConfigServices::getJavaVersion(JNIEnv* env) {
    // A call without env marks nothing, so a later call with an env still reads the property. Once
    // a read starts, its result is kept for good, and that result is empty on any failure.
    if (javaVersionRead || !env) return javaVersion;
    javaVersionRead = true;
    jclass system = env->FindClass("java/lang/System");
    // Each failing JNI step clears its pending exception before returning, so the caller's thread
    // is never left with one.
    if (env->ExceptionCheck() || !system) {
        env->ExceptionClear();
        return javaVersion;
    }
    jmethodID getProperty = env->GetStaticMethodID(system, "getProperty", "(Ljava/lang/String;)Ljava/lang/String;");
    if (env->ExceptionCheck() || !getProperty) {
        env->ExceptionClear();
        return javaVersion;
    }
    jstring key = env->NewStringUTF("java.vm.version");
    auto value = static_cast<jstring>(env->CallStaticObjectMethod(system, getProperty, key));
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
    } else if (value) {
        const char* chars = env->GetStringUTFChars(value, nullptr);
        if (chars) {
            javaVersion = chars;
            env->ReleaseStringUTFChars(value, chars);
        }
    }
    return javaVersion;
}

ZEVFile* SimConfigServices::createPropertiesFile(ZEVReturnCode& rc, int& addConfigURL,
                                                 ZEVFile::_OpenStatus, const char* directory,
                                                 const char* name, ZEVFile::_Disposition) {
    Security security;
    {
        std::lock_guard<std::mutex> hold(settingsMutex);
        security = installedSecurity;
    }
    // NoServerFile answers null and leaves rc untouched; CannotWrite, a failed open and a failed
    // write each set rc to 42.
    if (security == NoServerFile) return nullptr;
    std::string path = std::string(directory) + name;
    // O_EXCL fails on an existing file and O_NOFOLLOW on a final link, so a written file is always
    // new and owner-only (0600); name is appended to directory with no separator.
    int fd = security == CannotWrite
                 ? -1
                 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        rc = 42u;
        return nullptr;
    }
    const char text[] = "com.ibm.CORBA.loginSource=properties\ncom.ibm.CORBA.loginUserid=simadmin\n";
    ssize_t written = ::write(fd, text, sizeof(text) - 1);
    ::close(fd);
    if (written < 0) {
        rc = 42u;
        return nullptr;
    }
    // Only SecurityOff answers 0, because the other modes have already returned.
    addConfigURL = security == SecurityOff ? 0 : 1;
    return new ZEVFile(directory, name, rc, ZEVFile::OpenInput);
}
