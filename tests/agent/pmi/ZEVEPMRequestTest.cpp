// Collection requests as result queues: refusal, order, completion, destruction, and the
// names and types each request class carries.
#include "LoopCollector.h"
#include "PmiTestWorld.h"

#include "agent/pmi/DiscoverServersRequest.h"
#include "agent/pmi/EPMApplicationCollectionRequest.h"
#include "agent/pmi/EPMEJBMethodCollectionRequest.h"
#include "agent/pmi/EPMServletCollectionRequest.h"
#include "agent/runtime/ZEVCollectable.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Request = ZEVEPMDataCollector::EPMCollectionRequest;

// An item that counts its own destruction.
class CountedItem : public ZEVCollectable {
public:
    // Keeps the counter by pointer, so the counter must outlive every item made with it; each
    // destruction adds one to it.
    CountedItem(int n, int* deleted) : number(n), deletions(deleted) {}
    ~CountedItem() override { ++*deletions; }
    int number;
    int* deletions;
};

// Calls get until it returns null, records each item's number in delivery order and deletes the
// item itself. The static_cast holds only because the test inserts nothing but CountedItems. Items
// the request still holds at its own destruction are deleted by the request instead, which the
// last case measures.
std::vector<int> drain(Request& request) {
    std::vector<int> numbers;
    // In the waiting case this get runs on the main thread while the producer is still inserting,
    // so the loop ends only once the request has been completed and emptied.
    while (RWCollectable* item = request.get()) {
        auto* counted = static_cast<CountedItem*>(item);
        numbers.push_back(counted->number);
        delete counted;
    }
    return numbers;
}

// Each test gets a fresh PmiTestWorld for the requests and collectors it builds.
class ZEVEPMRequestTest : public ::testing::Test {
protected:
    PmiTestWorld world;
};

TEST_F(ZEVEPMRequestTest, QueueEdgeCases) {
    enum Step { Refuse, InsertBeforeGet, InsertWhileWaiting, CompleteEmpty, DestroyWithItems };
    struct Case {
        const char* name;
        Step step;
        std::vector<int> delivered;
        unsigned code;
        int deletedByDestructor;
    } cases[] = {
        {"refused at submission", Refuse, {}, 34, 0},
        {"items inserted before the first get keep their order", InsertBeforeGet, {1, 2, 3}, 0, 0},
        {"items inserted while the consumer waits keep their order", InsertWhileWaiting, {1, 2, 3}, 61, 0},
        {"completed without items", CompleteEmpty, {}, 0, 0},
        {"destroyed while holding items", DestroyWithItems, {}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deleted = 0;
        // Made on the heap so that deleting it at the end of the case can be measured against the
        // counter.
        auto* request = new Request(Request::EPMPing, "server1");
        std::vector<int> got;
        switch (c.step) {
        case Refuse: {
            // A collector whose background thread was never started answers 34 and completes the
            // request at once, so drain returns an empty list without waiting.
            LoopCollector idle;  // never started: it refuses
            EXPECT_EQ(34u, idle.startProcessing(*request));
            got = drain(*request);
            break;
        }
        case InsertBeforeGet:
            for (int n : {1, 2, 3}) request->insert(new CountedItem(n, &deleted));
            request->setComplete(0u);
            got = drain(*request);
            break;
        case InsertWhileWaiting: {
            // The producer completes with 61 to show that the consumer receives the completion
            // code unchanged, whatever it is.
            std::thread producer([&] {
                for (int n : {1, 2, 3}) request->insert(new CountedItem(n, &deleted));
                request->setComplete(61u);
            });
            got = drain(*request);
            producer.join();
            break;
        }
        case CompleteEmpty:
            request->setComplete(0u);
            got = drain(*request);
            break;
        // Neither get nor setComplete is called, so both items stay queued and only the destructor
        // can free them, giving a count of 2.
        case DestroyWithItems:
            request->insert(new CountedItem(1, &deleted));
            request->insert(new CountedItem(2, &deleted));
            break;
        }
        EXPECT_EQ(c.delivered, got);
        // The destroyed case was never completed, so its return code is not checked and get is not
        // called on it.
        if (c.step != DestroyWithItems) {
            EXPECT_EQ(c.code, request->getReturnCode());
            // Drained: null again, at once, every time.
            EXPECT_EQ(nullptr, request->get());
            EXPECT_EQ(nullptr, request->get());
        }
        // Deletions done by drain are already counted here, so the difference counts only the
        // destructor's. For example, in the insert-before-get case the counter is 3 before the
        // delete and 3 after, which gives 0.
        int before = deleted;
        delete request;
        EXPECT_EQ(c.deletedByDestructor, deleted - before);
    }
}

TEST_F(ZEVEPMRequestTest, ClassesCarryTheirTypeAndNames) {
    using C = ZEVEPMDataCollector;
    C::EPMEJBMethodCollectionRequest method("s1", "cont", "bean", "m1");
    EXPECT_EQ(Request::EPMEJBMethodData, method.getType());
    EXPECT_STREQ("cont", method.getContainerName());
    EXPECT_STREQ("bean", method.getEJBName());
    EXPECT_STREQ("m1", method.getMethodName());

    // A null container name reads back as an empty string, not as null.
    C::EPMEJBCollectionRequest ejb("s1", nullptr, "bean");
    EXPECT_EQ(Request::EPMEJBData, ejb.getType());
    EXPECT_STREQ("", ejb.getContainerName());

    C::EPMApplicationCollectionRequest application("s1", "host", "app");
    EXPECT_EQ(Request::EPMWebApplicationData, application.getType());
    EXPECT_STREQ("host", application.getVirtualHostName());
    EXPECT_STREQ("app", application.getApplicationName());

    // Null servlet and JSP names read back as empty strings, while the application name passed
    // before them is kept.
    C::EPMServletCollectionRequest servlet("s1", "host", "app", nullptr, nullptr);
    EXPECT_EQ(Request::EPMServletData, servlet.getType());
    EXPECT_STREQ("", servlet.getServletName());
    EXPECT_STREQ("", servlet.getJSPPathName());
    EXPECT_STREQ("app", servlet.getApplicationName());

    C::DiscoverServersRequest discover;
    EXPECT_EQ(Request::EPMDiscoverServers, discover.getType());
    EXPECT_STREQ("", discover.getApplicationServerName());
    EXPECT_STREQ("", discover.getResourceName());

    // The type is compared against a literal number rather than against the enumerator, and a null
    // resource name reads back as empty.
    Request plain(Request::EPMAllPMIData, "s1", nullptr);
    EXPECT_EQ(0x7FFFFFFFFLL, plain.getType());
    EXPECT_STREQ("", plain.getResourceName());
}

}  // namespace
