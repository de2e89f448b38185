// Every anchor class against the key rules as the anchor families define them, written down
// here a second time and apart from the classes' own key tables: for each key, in constructor
// order, whether isEqual compares it, whether it enters the hash, and whether doesItMatch
// compares it with the query's empty name or zero (or -1) number matching any value. Two
// anchors that differ in exactly one key must then answer as the row says, so a key table
// that compares, hashes or frees a key it should not is caught, however consistent it is
// with itself.
#include "AnchorContractKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using anchorkit::AnchorPtr;
using anchorkit::Entry;
using anchorkit::KeyDraw;

// How a key is drawn, which decides its wildcard: a name (""), a number whose wildcard is 0,
// or a summary flag or servlet type (-1).
enum Kind { Name, Number, Signed };

struct KeyRule {
    const char* key;
    Kind kind;
    const char* rules;  // E: isEqual compares it; H: it enters the hash; W: doesItMatch compares
                        // it, the query's wildcard matching any value
    bool equal() const { return std::strchr(rules, 'E') != nullptr; }
    bool hashed() const { return std::strchr(rules, 'H') != nullptr; }
    bool matched() const { return std::strchr(rules, 'W') != nullptr; }
};

struct ClassRules {
    const char* name;
    std::vector<KeyRule> keys;  // constructor order
};

// Test names and messages show the class.
void PrintTo(const ClassRules& rules, std::ostream* out) { *out << rules.name; }

// The rules of every concrete anchor class, from the anchor families' definitions.
const std::vector<ClassRules>& classRules() {
    static const std::vector<ClassRules> all = {
        {"ZEVResourceAnchor", {{"resource name", Name, "EHW"}}},
        {"ZEVAppServerAnchor", {{"server name", Name, "EHW"}}},
        // Container and web anchors.
        {"ZEVContainerAnchor", {{"container name", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVContainerTransactionAnchor", {{"container name", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVObjectPoolAnchor", {{"container name", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVDBConnectionAnchor", {{"data-source name", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVEJBAnchor", {{"container name", Name, "EHW"}, {"EJB name", Name, "EW"}}},
        {"ZEVEJBMethodAnchor",
         {{"container name", Name, "EW"}, {"EJB name", Name, "EHW"}, {"method name", Name, "EHW"}}},
        {"ZEVApplicationAnchor",
         {{"virtual host", Name, "EHW"}, {"application", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVServletAnchor",
         {{"virtual host", Name, "EW"},
          {"application", Name, "EHW"},
          {"servlet", Name, "EHW"},
          {"path", Name, "EW"},
          {"servlet type", Signed, "EW"}}},
        // Service anchors.
        {"ZEVCacheAnchor", {{"server name", Name, "EHW"}}},
        {"ZEVORBAnchor", {{"server name", Name, "EHW"}}},
        {"ZEVWLMClientAnchor", {{"server name", Name, "EHW"}}},
        {"ZEVWLMServerAnchor", {{"server name", Name, "EHW"}}},
        {"ZEVCacheTemplateAnchor", {{"template", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVJ2CPoolAnchor", {{"connection factory", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVORBInterceptorAnchor", {{"interceptor", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVServletSessionsAnchor", {{"web application", Name, "EHW"}, {"summary", Signed, "EW"}}},
        {"ZEVThreadPoolAnchor", {{"thread pool", Name, "EHW"}, {"summary", Signed, "EW"}}},
        // Profiler anchors.
        {"ZEVThreadAnchor", {{"process id", Number, "EW"}, {"thread id", Number, "EHW"}}},
        {"ZEVMethodAnchor",
         {{"process id", Number, "EW"},
          {"thread id", Number, "EW"},
          {"class name", Name, "EHW"},
          {"method name", Name, "EHW"},
          {"signature", Name, "EW"}}},
        {"ZEVContentionAnchor",
         {{"process id", Number, "EW"},
          {"thread id", Number, "EW"},
          {"class name", Name, "EHW"},
          {"method name", Name, "EHW"},
          {"signature", Name, "EW"},
          {"monitor class", Name, "EW"}}},
        {"ZEVHeapAnchor", {{"process id", Number, "EHW"}, {"class name", Name, "EW"}}},
        {"ZEVGCAnchor", {{"process id", Number, "EHW"}}},
        {"ZEVProfilerResourceAnchor", {{"process id", Number, "EHW"}}},
        {"ZEVAFDetailAnchor", {{"process id", Number, "EHW"}, {"allocation failure", Number, "EHW"}}},
        {"ZEVGCDetailAnchor",
         {{"process id", Number, "EHW"}, {"allocation failure", Number, "EHW"}, {"GC number", Number, "EHW"}}},
        {"ZEVMethodSummaryAnchor",
         {{"class name", Name, "EHW"}, {"method name", Name, "EHW"}, {"signature", Name, "EW"}}},
        // Workload anchors: the process id only decides specificity.
        {"ZEVWorkloadSumAnchor",
         {{"process id", Number, ""},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"}}},
        {"ZEVWorkloadDetailAnchor",
         {{"process id", Number, ""},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"delay name 1", Name, "EHW"},
          {"delay name 2", Name, "EHW"},
          {"workload type", Number, "EW"},
          {"delay type", Number, "EW"}}},
        {"ZEVInflightSummaryAnchor",
         {{"process id", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"thread name", Name, "EHW"},
          {"work id", Number, "EHW"},
          {"workload type", Number, "EW"}}},
        {"ZEVInflightDetailAnchor",
         {{"process id", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"thread name", Name, "EHW"},
          {"work id", Number, "EHW"},
          {"workload type", Number, "EW"},
          {"detail id", Number, "EHW"}}},
        {"YLTAppSrvOverviewAnchor",
         {{"process id", Number, "EHW"}, {"key string 1", Name, "EW"}, {"key string 2", Name, "EW"}}},
        {"ZEVMessagesAnchor", {}},
        {"ZEVWorkloadExceptionAnchor",
         {{"process id", Number, ""},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"}}},
        // Data source, MQ, CTG and HTTP anchors.
        {"ZEVHTTPAnchor", {{"session id", Name, "EHW"}, {"web application", Name, "EHW"}}},
        {"ZEVDataSourceAnchor", {{"process id", Number, ""}, {"data-source name", Name, "EHW"}}},
        {"ZEVMQAccessAnchor",
         {{"process id", Number, ""}, {"queue manager", Name, "EHW"}, {"queue", Name, "EHW"}}},
        {"ZEVCTGSummaryAnchor",
         {{"process id", Number, ""},
          {"gateway host", Name, "EHW"},
          {"gateway port", Name, "EHW"},
          {"CICS server", Name, "EW"}}},
        // Heap-analysis anchors.
        {"ZEVClassHeapUsageSummaryResourceAnchor", {{"class name", Name, "EHW"}, {"process id", Number, "EHW"}}},
        {"ZEVWorkloadHeapUsageSummaryResourceAnchor",
         {{"class name", Name, "EHW"},
          {"process id", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"}}},
        {"ZEVClassHeapUsageDetailResourceAnchor",
         {{"class name", Name, "EHW"},
          {"process id", Number, "EHW"},
          {"workload type", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"allocating class", Name, "EHW"},
          {"allocating method", Name, "EHW"},
          {"line number", Number, "EHW"}}},
        {"ZEVHeapObjectReferenceResourceAnchor",
         {{"class name", Name, "EHW"},
          {"process id", Number, "EHW"},
          {"workload type", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"allocating class", Name, "EHW"},
          {"allocating method", Name, "EHW"},
          {"reference type", Number, "EHW"},
          {"line number", Number, "EHW"},
          {"referenced class", Name, "EHW"},
          {"referenced workload type", Number, "EHW"},
          {"referenced workload name 1", Name, "EHW"},
          {"referenced workload name 2", Name, "EHW"},
          {"referenced allocating class", Name, "EHW"},
          {"referenced allocating method", Name, "EHW"},
          {"referenced line number", Number, "EHW"},
          {"maximum reference search time", Number, ""}}},
        {"ZEVWorkloadHeapAllocByMethodResourceAnchor",
         {{"class name", Name, "EHW"},
          {"process id", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"},
          {"allocating class", Name, "EHW"},
          {"allocating method", Name, "EHW"},
          {"line number", Number, "EHW"}}},
        // Lock-analysis anchors: the resource name (class name or first workload name) is
        // compared, never hashed; the workload types are compared, never hashed.
        {"ZEVContentionByMethodResourceAnchor",
         {{"process id", Number, "EHW"},
          {"class name", Name, "EW"},
          {"method name", Name, "EHW"},
          {"workload 1 type", Number, "EW"},
          {"workload 1 name 1", Name, "EHW"},
          {"workload 1 name 2", Name, "EHW"},
          {"workload 2 type", Number, "EW"},
          {"workload 2 name 1", Name, "EHW"},
          {"workload 2 name 2", Name, "EHW"},
          {"lock class", Name, "EHW"}}},
        {"ZEVContentionByWorkloadResourceAnchor",
         {{"process id", Number, "EHW"},
          {"workload name 1", Name, "EW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"},
          {"method 1 class", Name, "EHW"},
          {"method 1 name", Name, "EHW"},
          {"method 2 class", Name, "EHW"},
          {"method 2 name", Name, "EHW"},
          {"lock class", Name, "EHW"}}},
        {"ZEVMonitorAccessByMethodSummeryResourceAnchor",
         {{"process id", Number, "EHW"}, {"class name", Name, "EW"}, {"method name", Name, "EHW"}}},
        {"ZEVMonitorAccessByMethodNWorkloadResourceAnchor",
         {{"process id", Number, "EHW"},
          {"workload name 1", Name, "EHW"},
          {"workload name 2", Name, "EHW"},
          {"workload type", Number, "EW"},
          {"class name", Name, "EW"},
          {"method name", Name, "EHW"},
          {"lock class", Name, "EHW"}}},
    };
    return all;
}

// The kit's draws, given: a name is an index into the kit's pool of names (0 is ""), any
// other key its value. Every key of the base anchor holds a value of its own, so that no two
// hashed names cancel out; the changed value differs from every base value.
long long baseValue(const KeyRule& rule, std::size_t position) {
    return rule.kind == Name ? 1 + static_cast<long long>(position % 7) : 1 + static_cast<long long>(position);
}
long long otherValue(const KeyRule& rule, std::size_t position) {
    return rule.kind == Name ? 1 + static_cast<long long>((position + 3) % 7) : 100 + static_cast<long long>(position);
}
long long wildcardValue(const KeyRule& rule) { return rule.kind == Signed ? -1 : 0; }

AnchorPtr build(const Entry& entry, const std::vector<long long>& values, std::size_t* drawn = nullptr) {
    std::mt19937 rng(1);
    KeyDraw draw(rng, KeyDraw::Replay, &values, 0.0);
    AnchorPtr anchor(entry.make(draw));
    if (drawn) *drawn = draw.draws().size();
    return anchor;
}

const Entry* entryNamed(const std::string& name) {
    for (const Entry& entry : anchorkit::entries())
        if (name == entry.name) return &entry;
    return nullptr;
}

class AnchorKeyRules : public ::testing::TestWithParam<ClassRules> {};

TEST_P(AnchorKeyRules, AnchorsThatDifferInOneKeyAnswerAsTheRulesSay) {
    const ClassRules& rules = GetParam();
    const Entry* entry = entryNamed(rules.name);
    ASSERT_NE(entry, nullptr) << "no anchor class " << rules.name;
    std::vector<long long> base;
    for (std::size_t i = 0; i < rules.keys.size(); ++i) base.push_back(baseValue(rules.keys[i], i));
    std::size_t drawn = 0;
    AnchorPtr stored = build(*entry, base, &drawn);
    ASSERT_EQ(drawn, rules.keys.size()) << "the rules list another number of keys than the constructor takes";
    EXPECT_EQ(stored->isSpecific(), entry->specificWhenKeyed ? 1 : 0);

    for (std::size_t i = 0; i < rules.keys.size(); ++i) {
        const KeyRule& rule = rules.keys[i];
        SCOPED_TRACE(std::string(rules.name) + ", key " + rule.key);

        std::vector<long long> changed = base;
        changed[i] = otherValue(rule, i);
        AnchorPtr other = build(*entry, changed);
        EXPECT_EQ(stored->isEqual(other.get()), !rule.equal()) << "isEqual";
        EXPECT_EQ(stored->getHashKey() == other->getHashKey(), !rule.hashed()) << "getHashKey";
        EXPECT_EQ(stored->hash() == other->hash(), !rule.hashed()) << "hash";
        EXPECT_EQ(stored->doesItMatch(*other), rule.matched() ? 0 : 1) << "doesItMatch of another value";

        std::vector<long long> open = base;
        open[i] = wildcardValue(rule);
        AnchorPtr query = build(*entry, open);
        EXPECT_EQ(stored->doesItMatch(*query), 1) << "doesItMatch of the query's wildcard";
        if (rule.matched()) {
            // Only the query's wildcard is one; and a query with an open key is never specific.
            EXPECT_EQ(query->doesItMatch(*stored), 0) << "a stored wildcard matched";
            EXPECT_EQ(query->isSpecific(), 0) << "isSpecific with an open key";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryClass, AnchorKeyRules, ::testing::ValuesIn(classRules()),
                         [](const ::testing::TestParamInfo<ClassRules>& info) { return std::string(info.param.name); });

TEST(AnchorKeyRulesCover, EveryAnchorClassHasItsRules) {
    for (const Entry& entry : anchorkit::entries()) {
        bool found = false;
        for (const ClassRules& rules : classRules()) found = found || entry.name == std::string(rules.name);
        EXPECT_TRUE(found) << entry.name;
    }
}

}  // namespace
