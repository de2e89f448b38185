/*
 * Backs the configuration test fixture. SetUp points ZEV_MSG_PATH at the test message catalogue,
 * builds an agent environment, and hooks its product event collector so that record stores each
 * message identifier and description. It also makes a private temporary folder. The log is shared
 * with the hook under one mutex, and readers get copies of it. TearDown unhooks the collector
 * before destroying the environment, then deletes the folder.
 */
#include "ZEVConfigTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

void ConfigTest::SetUp() {
    setenv("ZEV_MSG_PATH", ZEV_CONFIG_MESSAGES_DIR, 1);
    environment.reset(new ZEVAgentEnvironment());
    ASSERT_TRUE(environment);
    environment->getProductEventCollector()->setPushHook(&ConfigTest::record, this);
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/zevconfigXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir = pattern;
}

void ConfigTest::TearDown() {
    // The hook holds this fixture as its user pointer, so it is cleared before the environment
    // goes.
    if (environment) environment->getProductEventCollector()->setPushHook(nullptr, nullptr);
    environment.reset();
    if (!dir.empty()) std::filesystem::remove_all(dir);
}

ZEVReturnCode ConfigTest::record(const ZEVProductEventSample& event, void* user) {
    auto* self = static_cast<ConfigTest*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->logged.push_back({event.getMsgId().data(), event.getMsgDesc().data()});
    return ZEVReturnCode();
}

std::vector<LoggedMessage> ConfigTest::messages() {
    std::lock_guard<std::mutex> hold(mutex);
    return logged;
}

std::vector<std::string> ConfigTest::identifiers() {
    std::vector<std::string> ids;
    for (const LoggedMessage& m : messages()) ids.push_back(m.identifier);
    return ids;
}

void ConfigTest::clearMessages() {
    std::lock_guard<std::mutex> hold(mutex);
    logged.clear();
}

std::string ConfigTest::writeFile(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
}

std::unique_ptr<ZEVConfigParms> ConfigTest::readPath(const std::string& path, unsigned* rc) {
    std::unique_ptr<ZEVConfigParms> store(new ZEVConfigParms());
    unsigned result = store->readFromFile(path.c_str());
    if (rc) *rc = result;
    return store;
}

std::unique_ptr<ZEVConfigParms> ConfigTest::readXml(const std::string& xml, unsigned* rc) {
    // The number is raised first, so the files are zev1.xml, zev2.xml and so on, and no call
    // overwrites an earlier call's file.
    return readPath(writeFile("zev" + std::to_string(++fileNumber) + ".xml", xml), rc);
}

std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScopedEnv::ScopedEnv(const char* n, const char* value) : name(n) {
    // The old text is copied into previous at once, because the later setenv may overwrite the
    // storage that getenv's pointer refers to.
    const char* old = std::getenv(n);
    had = old != nullptr;
    if (old) previous = old;
    if (value)
        setenv(n, value, 1);
    else
        unsetenv(n);
}

ScopedEnv::~ScopedEnv() {
    if (had)
        setenv(name.c_str(), previous.c_str(), 1);
    else
        unsetenv(name.c_str());
}
