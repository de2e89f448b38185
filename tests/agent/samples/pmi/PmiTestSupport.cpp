/*
 * Test helpers that load fixture rows from disk by sample type, build samples through the factory,
 * turn key values into short texts and record the numbered messages the agent logs. fixtureOf
 * picks a fixture family from the version the process key table was built with, names the file
 * through fixtureNameOf and reads it with fixture. buildSample and filledKeys then turn a row into
 * a sample and the keys it filled. MessageRecorder owns an agent environment and hooks its product
 * event collector until destruction. All access to logged goes through mutex, because record runs
 * on whatever thread logs.
 */
#include "PmiTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

std::string fixture(const std::string& family, const std::string& name) {
    // The path is ZEV_PMI_FIXTURES/family/name.row, read in binary mode so line ends stay as
    // stored; a file that cannot be opened gives an empty string.
    std::ifstream in(std::string(ZEV_PMI_FIXTURES) + "/" + family + "/" + name + ".row", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* fixtureNameOf(int type) {
    static const std::pair<int, const char*> names[] = {
        {1, "appserver"}, {2, "container"}, {3, "transaction"}, {4, "objectpool"}, {5, "ejb"},
        {6, "ejbmethod"}, {7, "dbpool"},    {8, "webapp"},      {9, "servlet"},
        {67, "cache"},    {68, "cachetemplate"}, {69, "j2c"},   {70, "orb"},        {71, "orbinterceptor"},
        {72, "sessions"}, {73, "threadpool"},    {74, "wlmclient"}, {75, "wlmserver"},
    };
    // A linear search of the table; any type not listed, such as 10 or 66, gives nullptr.
    for (const auto& [t, name] : names) {
        if (t == type) return name;
    }
    return nullptr;
}

// Only the first character of the version counts, so "3.5" and "3" both pick was35.
bool isVersion3() { return ZEVSample::getKeyTableWASVersion()[0] == '3'; }

std::string versionFamily() { return isVersion3() ? "was35" : "was61"; }

std::string fixtureOf(int type) {
    // Only the clients of 5.0 and later report these kinds, in their own row format.
    const bool laterClientsOnly = type >= 67 && type <= 75;
    // For example, type 2 on a 3.x table reads was35/container.row, while type 70 reads
    // was61/orb.row whatever the version.
    return fixture(laterClientsOnly ? "was61" : versionFamily(), fixtureNameOf(type));
}

std::unique_ptr<ZEVPMISample> buildSample(int type, const std::string& row) {
    ZEVSample* sample = ZEVSample::buildFromSampleString(type, row.c_str());
    // dynamic_cast gives null when the factory returns null or a sample that is not a
    // ZEVPMISample.
    return std::unique_ptr<ZEVPMISample>(dynamic_cast<ZEVPMISample*>(sample));
}

std::string valueText(const ZEVSample& sample, int key) {
    const int type = ZEVSample::getKeyTableEntry(static_cast<unsigned>(key))->valueType;
    // String keys are tested first, so they never reach the carried check and never come back as
    // "not carried".
    if (type == ZEVSample::StringValue) return sample.getStringData(key).data();
    if (sample.getNumericValueEntry(static_cast<unsigned>(key)) == nullptr) return "not carried";
    if (type == ZEVSample::StatisticValue || type == ZEVSample::StatisticValue2) {
        const long long count = sample.getTotalNumSamplesForStatinfo(key);
        // A sample count of -1 marks a statistic with no value; otherwise a total of 12.5 over 4
        // samples reads "12.5/4".
        if (count == -1) return "-";
        char text[64];
        std::snprintf(text, sizeof text, "%g/%lld", sample.getTotalForStatinfo(key), count);
        return text;
    }
    const long long total = sample.getTotalCount(key);
    return total == -1 ? "-" : std::to_string(total);
}

std::map<int, std::string> filledKeys(const ZEVPMISample& sample) {
    std::map<int, std::string> filled;
    const ZEVPMISampleClass& cls = sample.sampleClass();
    for (unsigned i = 0; i < cls.numIntKeys; ++i) {
        const int key = static_cast<int>(cls.intKeys[i]);
        const std::string text = valueText(sample, key);
        // Integer keys that print "-" are left out, so only keys holding a value (or marked "not
        // carried") appear.
        if (text != "-") filled[key] = text;
    }
    for (unsigned i = 0; i < cls.numStringKeys; ++i) {
        const std::string text = valueText(sample, cls.stringKeys[i]);
        if (!text.empty()) filled[cls.stringKeys[i]] = text;
    }
    return filled;
}

MessageRecorder::MessageRecorder() {
    // The variable is overwritten and set before the environment is constructed, so construction
    // already sees it.
    setenv("ZEV_MSG_PATH", ZEV_PMI_MESSAGES_DIR, 1);
    environment.reset(new ZEVAgentEnvironment());
    // this travels as the hook's user pointer; record casts it back to reach the recorder.
    environment->getProductEventCollector()->setPushHook(&MessageRecorder::record, this);
}

MessageRecorder::~MessageRecorder() {
    // The hook is removed in the body, before the environment member is destroyed, so no push
    // reaches a recorder that is being torn down.
    environment->getProductEventCollector()->setPushHook(nullptr, nullptr);
}

ZEVReturnCode MessageRecorder::record(const ZEVProductEventSample& event, void* user) {
    auto* self = static_cast<MessageRecorder*>(user);
    std::lock_guard<std::mutex> hold(self->mutex);
    // Identifier and text are copied into strings while the lock is held.
    self->logged.emplace_back(event.getMsgId().data(), event.getMsgDesc().data());
    return ZEVReturnCode();
}

// Returns a copy taken under the lock, so callers can compare sizes before and after a call
// without racing the hook.
std::vector<std::string> MessageRecorder::identifiers() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> ids;
    for (const auto& entry : logged) ids.push_back(entry.first);
    return ids;
}

std::vector<std::string> MessageRecorder::descriptions() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<std::string> texts;
    for (const auto& entry : logged) texts.push_back(entry.second);
    return texts;
}
