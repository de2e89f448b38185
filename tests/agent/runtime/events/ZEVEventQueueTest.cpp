// The event queue when its samples lock is refused: an insert that would close a deadlock
// is refused on the inserting thread, its event waits unpushed and goes out, in order,
// once the lock is had again; readers are handed nothing while refused.
#include "../locks/LockActor.h"

#include "agent/runtime/ZEVAgentEnvironment.h"
#include "agent/runtime/ZEVEventQueue.h"
#include "agent/runtime/ZEVProductEventSample.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> pushed;

ZEVReturnCode recordPush(const RWCollectable* event, void*) {
    pushed.push_back(static_cast<const ZEVProductEventSample*>(event)->getMsgId().data());
    return ZEVReturnCode();
}

ZEVProductEventSample* event(const char* id) {
    ZEVProductEventSample* sample = new ZEVProductEventSample;
    sample->setMsgId(id);
    return sample;
}

TEST(ZEVEventQueueTest, RefusedLockLeavesTheEventWaitingInOrder) {
    ZEVAgentEnvironment environment;
    pushed.clear();
    ZEVEventQueue queue(5, &recordPush, nullptr);
    ZEVLock other("other");
    LockActor reader, poster;
    // The reader holds the samples lock and waits for the lock the poster holds; the
    // poster's insert would then close a cycle.
    ASSERT_EQ(0, poster.call([&] { return other.get(ZEVExclusive, ZEVWait); }));
    ASSERT_EQ(0, reader.call([&] { return queue.getSamplesLock(); }));
    std::future<int> readerWaits = reader.post([&] { return other.get(ZEVExclusive, ZEVWait); });
    ASSERT_TRUE(reader.waitUntilWaitingForLock());
    EXPECT_EQ(LockActor::RaisedBase + 6, poster.call([&] {
        queue.insertSample(event("REFUSED1"));
        return 0;
    }));
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(0, poster.call([&] {
        other.release(ZEVExclusive);
        return 0;
    }));
    EXPECT_EQ(0, LockActor::await(std::move(readerWaits)));
    reader.call([&] {
        other.release(ZEVExclusive);
        queue.releaseSamplesLock();
        return 0;
    });

    EXPECT_EQ(1, queue.pendingEntries());
    queue.insertSample(event("NEXT0001"));
    EXPECT_EQ((std::vector<std::string>{"REFUSED1", "NEXT0001"}), pushed);
    EXPECT_EQ(0, queue.pendingEntries());
    EXPECT_EQ(1, queue.historyEntries());
}

}  // namespace
