// The anchors the samples build, against the query anchors a table agent builds from the
// same names with the anchor classes: equal, hashed alike, matched, and matched by a query
// that leaves every key open; a query naming another resource matches nothing.
#include "PmiTestSupport.h"
#include "agent/anchors/ZEVApplicationAnchor.h"
#include "agent/anchors/ZEVCacheAnchor.h"
#include "agent/anchors/ZEVCacheTemplateAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/anchors/ZEVContainerTransactionAnchor.h"
#include "agent/anchors/ZEVDBConnectionAnchor.h"
#include "agent/anchors/ZEVEJBAnchor.h"
#include "agent/anchors/ZEVEJBMethodAnchor.h"
#include "agent/anchors/ZEVJ2CPoolAnchor.h"
#include "agent/anchors/ZEVORBAnchor.h"
#include "agent/anchors/ZEVORBInterceptorAnchor.h"
#include "agent/anchors/ZEVObjectPoolAnchor.h"
#include "agent/anchors/ZEVServletAnchor.h"
#include "agent/anchors/ZEVServletSessionsAnchor.h"
#include "agent/anchors/ZEVThreadPoolAnchor.h"
#include "agent/anchors/ZEVWLMClientAnchor.h"
#include "agent/anchors/ZEVWLMServerAnchor.h"
#include "agent/samples/pmi/ZEVApplicationSample.h"
#include "agent/samples/pmi/ZEVServletSample.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Query = std::function<ZEVResourceAnchor*(bool open)>;

// One row per anchored sample type: name labels the test, type feeds the factory and fixtureOf,
// and classId is what the sample's anchor must report from isA.
struct AnchorCase {
    const char* name;
    int type;
    RWClassID classId;
    // The query of the fixture's resource, or with every key open.
    Query query;
    // A query naming another resource.
    Query other;
};

// An open query blanks every name to "" and every number to -1; for example pick(true, 0) gives
// -1, and pick(false, "bank") gives "bank".
const char* pick(bool open, const char* text) { return open ? "" : text; }
int pick(bool open, int number) { return open ? -1 : number; }

// Built once on first call. The "other" queries differ either in one name or number, or in anchor
// class alone with the same names (ObjectPool against a container anchor, ORB against a cache
// anchor, WLM client and server swapped). Because of this, an anchor that compared names and
// ignored its class would fail.
const std::vector<AnchorCase>& anchorCases() {
    static const std::vector<AnchorCase> cases = {
        {"Container", 2, ZEVContainerAnchor::ClassId,
         [](bool o) { return new ZEVContainerAnchor(pick(o, "EJBContainer1"), pick(o, 0)); },
         [](bool) { return new ZEVContainerAnchor("EJBContainer1", 1); }},
        {"Transaction", 3, ZEVContainerTransactionAnchor::ClassId,
         [](bool o) { return new ZEVContainerTransactionAnchor(pick(o, "EJBContainer1"), pick(o, 0)); },
         [](bool) { return new ZEVContainerTransactionAnchor("EJBContainer2", 0); }},
        {"ObjectPool", 4, ZEVObjectPoolAnchor::ClassId,
         [](bool o) { return new ZEVObjectPoolAnchor(pick(o, "EJBContainer1"), pick(o, 0)); },
         [](bool) { return new ZEVContainerAnchor("EJBContainer1", 0); }},
        {"EJB", 5, ZEVEJBAnchor::ClassId,
         [](bool o) { return new ZEVEJBAnchor(pick(o, "EJBContainer1"), pick(o, "AccountBean")); },
         [](bool) { return new ZEVEJBAnchor("EJBContainer1", "TellerBean"); }},
        {"EJBMethod", 6, ZEVEJBMethodAnchor::ClassId,
         [](bool o) { return new ZEVEJBMethodAnchor(pick(o, "EJBContainer1"), pick(o, "AccountBean"), pick(o, "getBalance")); },
         [](bool) { return new ZEVEJBMethodAnchor("EJBContainer1", "AccountBean", "setBalance"); }},
        {"WebApplication", 8, ZEVApplicationAnchor::ClassId,
         [](bool o) { return new ZEVApplicationAnchor(pick(o, "default_host"), pick(o, "bank"), pick(o, 0)); },
         [](bool) { return new ZEVApplicationAnchor("admin_host", "bank", 0); }},
        {"Servlet", 9, ZEVServletAnchor::ClassId,
         [](bool o) {
             // The servlet's query ends with 1, while its "other" ends with 0, so the number alone
             // tells them apart.
             return new ZEVServletAnchor(pick(o, "default_host"), pick(o, "bank"), pick(o, "TransferServlet"),
                                         pick(o, "/transfer.jsp"), pick(o, 1));
         },
         [](bool) { return new ZEVServletAnchor("default_host", "bank", "TransferServlet", "/transfer.jsp", 0); }},
        {"DBConnectionPool", 7, ZEVDBConnectionAnchor::ClassId,
         [](bool o) { return new ZEVDBConnectionAnchor(pick(o, "jdbc/Accounts"), pick(o, 0)); },
         [](bool) { return new ZEVDBConnectionAnchor("jdbc/Accounts", 1); }},
        {"Cache", 67, ZEVCacheAnchor::ClassId, [](bool o) { return new ZEVCacheAnchor(pick(o, "server1")); },
         [](bool) { return new ZEVCacheAnchor("server2"); }},
        {"CacheTemplate", 68, ZEVCacheTemplateAnchor::ClassId,
         [](bool o) { return new ZEVCacheTemplateAnchor(pick(o, "/bank/quote.jsp"), pick(o, 0)); },
         [](bool) { return new ZEVCacheTemplateAnchor("/bank/other.jsp", 0); }},
        {"J2CPool", 69, ZEVJ2CPoolAnchor::ClassId,
         [](bool o) { return new ZEVJ2CPoolAnchor(pick(o, "eis/AccountsCF"), pick(o, 0)); },
         [](bool) { return new ZEVJ2CPoolAnchor("eis/AccountsCF", 1); }},
        {"ORB", 70, ZEVORBAnchor::ClassId, [](bool o) { return new ZEVORBAnchor(pick(o, "server1")); },
         [](bool) { return new ZEVCacheAnchor("server1"); }},
        {"ORBInterceptor", 71, ZEVORBInterceptorAnchor::ClassId,
         [](bool o) { return new ZEVORBInterceptorAnchor(pick(o, "com.telvor.SecurityInterceptor"), pick(o, 0)); },
         [](bool) { return new ZEVORBInterceptorAnchor("com.telvor.TxInterceptor", 0); }},
        {"ServletSessions", 72, ZEVServletSessionsAnchor::ClassId,
         [](bool o) { return new ZEVServletSessionsAnchor(pick(o, "bank"), pick(o, 0)); },
         [](bool) { return new ZEVApplicationAnchor("", "bank", 0); }},
        {"ThreadPool", 73, ZEVThreadPoolAnchor::ClassId,
         [](bool o) { return new ZEVThreadPoolAnchor(pick(o, "WebContainer"), pick(o, 0)); },
         [](bool) { return new ZEVThreadPoolAnchor("ORB.thread.pool", 0); }},
        {"WLMClient", 74, ZEVWLMClientAnchor::ClassId, [](bool o) { return new ZEVWLMClientAnchor(pick(o, "server1")); },
         [](bool) { return new ZEVWLMServerAnchor("server1"); }},
        {"WLMServer", 75, ZEVWLMServerAnchor::ClassId, [](bool o) { return new ZEVWLMServerAnchor(pick(o, "server1")); },
         [](bool) { return new ZEVWLMClientAnchor("server1"); }},
    };
    return cases;
}

// Found by argument-dependent lookup, so gtest prints a failing case by its name rather than as
// raw bytes.
void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

using AnchorPtr = std::unique_ptr<ZEVResourceAnchor>;

class SampleAnchors : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(SampleAnchors, SampleAnchorIsTheQueryAnchorOfItsNames) {
    const AnchorCase& c = GetParam();
    std::unique_ptr<ZEVPMISample> sample = buildSample(c.type, fixtureOf(c.type));
    ASSERT_NE(sample, nullptr);
    // Each call returns a new anchor that the caller owns; the unique_ptr frees it at the end of
    // the test.
    AnchorPtr filed(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
    ASSERT_NE(filed, nullptr);
    EXPECT_EQ(filed->isA(), c.classId);
    EXPECT_EQ(filed->getSampleType(), c.type);

    AnchorPtr query(c.query(false));
    // Equality is checked in both directions, so a class whose isEqual looked at only one side's
    // fields would fail here.
    EXPECT_TRUE(filed->isEqual(query.get()));
    EXPECT_TRUE(query->isEqual(filed.get()));
    // Equal anchors must hash alike, or a hashed collection keyed by anchors would miss the query.
    EXPECT_EQ(filed->hash(), query->hash());
    // doesItMatch returns an int, 1 for a match and 0 otherwise, not a bool.
    EXPECT_EQ(filed->doesItMatch(*query), 1);

    AnchorPtr open(c.query(true));
    // The open query carries "" and -1 in every field and still has to match the filed anchor.
    EXPECT_EQ(filed->doesItMatch(*open), 1);
    AnchorPtr other(c.other(false));
    EXPECT_FALSE(filed->isEqual(other.get()));
    EXPECT_EQ(filed->doesItMatch(*other), 0);

    // Every call makes a new anchor.
    AnchorPtr again(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
    // A second call must return a separate object that is still equal to the first, so both can be
    // freed on their own.
    EXPECT_NE(again.get(), filed.get());
    EXPECT_TRUE(again->isEqual(filed.get()));
}

// The name generator turns each case's name into the test name, such as
// EveryAnchoredClass/SampleAnchors.SampleAnchorIsTheQueryAnchorOfItsNames/Container; every name
// stays alphanumeric, as gtest requires.
INSTANTIATE_TEST_SUITE_P(EveryAnchoredClass, SampleAnchors, ::testing::ValuesIn(anchorCases()),
                         [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });

TEST(SampleAnchorsBeyond, ServerSampleHasNoAnchor) {
    std::unique_ptr<ZEVPMISample> sample = buildSample(1, fixtureOf(1));
    // The application-server sample returns null here, so nothing needs freeing.
    EXPECT_EQ(sample->getResourceAnchor(), nullptr);
}

TEST(SampleAnchorsBeyond, ContainerKindsOfOneContainerFileApart) {
    std::vector<AnchorPtr> anchors;
    for (int type : {2, 3, 4}) {
        // The three container kinds are given the same row, so any difference between their
        // anchors can come only from their class.
        std::unique_ptr<ZEVPMISample> sample = buildSample(type, "cont_name=c1\nsummary=1\n");
        anchors.emplace_back(static_cast<ZEVResourceAnchor*>(sample->getResourceAnchor()));
    }
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        for (std::size_t j = 0; j < anchors.size(); ++j) {
            if (i != j) {
                // Every ordered pair is checked, so inequality has to hold in both directions.
                EXPECT_FALSE(anchors[i]->isEqual(anchors[j].get())) << i << " " << j;
            }
        }
    }
}

TEST(SampleAnchorsBeyond, TwoMethodsOfOneBeanGiveTwoAnchors) {
    std::unique_ptr<ZEVPMISample> a = buildSample(6, "cont_name=c\nbean_name=b\nmthd_name=m1\n");
    std::unique_ptr<ZEVPMISample> b = buildSample(6, "cont_name=c\nbean_name=b\nmthd_name=m2\n");
    AnchorPtr anchorA(static_cast<ZEVResourceAnchor*>(a->getResourceAnchor()));
    AnchorPtr anchorB(static_cast<ZEVResourceAnchor*>(b->getResourceAnchor()));
    // The anchor reports the bean "b" as its resource name, yet the two anchors still differ, so
    // the method name has to be part of anchor equality.
    EXPECT_STREQ(anchorA->getResourceName(), "b");
    EXPECT_FALSE(anchorA->isEqual(anchorB.get()));
}

TEST(SampleAnchorsBeyond, ServletAndWebApplicationKeepSeparatePlacement) {
    // Each class has its own static placement array; comparing the raw pointers shows the two
    // classes do not share one.
    const int* servlet = ZEVServletSample::pKeyPlacementArray.get();
    const int* application = ZEVApplicationSample::pKeyPlacementArray.get();
    EXPECT_NE(servlet, application);
    EXPECT_EQ(servlet[264], 7);
    // The two arrays disagree at key 264. The samples built below show the effect: the same row
    // gives the servlet a value of "5", while the web application does not carry the key at all.
    EXPECT_EQ(application[264], 0);
    std::unique_ptr<ZEVPMISample> web = buildSample(8, "loadedSince=5\n");
    std::unique_ptr<ZEVPMISample> svl = buildSample(9, "loadedSince=5\n");
    EXPECT_EQ(valueText(*web, 264), "not carried");
    EXPECT_EQ(valueText(*svl, 264), "5");
    // Two samples of one class share one array, built once.
    std::unique_ptr<ZEVPMISample> second = buildSample(9, "");
    // Equal pointers show that a second sample of the class reuses the existing array instead of
    // building another.
    EXPECT_EQ(second->getKeyPlacementArray(), svl->getKeyPlacementArray());
}

}  // namespace
