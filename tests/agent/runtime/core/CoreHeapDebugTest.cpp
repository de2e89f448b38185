// The memory manager with heap tracing on (ZEV_HEAP_DEBUG=yes for this process).
#include "ZEVAgentDouble.h"

#include "agent/runtime/ZEVMemoryManager.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

// Checks the memory manager once heap tracing is on. Each block carries a prefix that is counted
// in the current allocation. heapWalk prints every live block oldest first, with the unit and
// function that allocated it and up to 64 bytes of its contents. A size too large to fit comes
// back null and leaves the count unchanged. The agent double supplies the thread object and
// recovery stack that give a block its owner names.
ZEV_TRACE_UNIT("ZEVCTEST");

namespace {
// The first allocation of the process decides heap tracing (and counts the trace mutex).
void decideHeapTracing() {
    ZEVMemoryManager::operator delete(ZEVMemoryManager::operator new(1), 1);
}

void* allocateIn(std::size_t size) {
    // The entry makes this function the block's owner, so the block allocated here is listed with
    // unit ZEVCTEST and function Test::allocateIn.
    ZEV_ENTRY("Test::allocateIn", ZEV_PRIVATE);
    return ZEVMemoryManager::operator new(size);
}
}  // namespace

TEST(ZEVHeapDebugTest, BlocksAreListedOldestFirstWithTheirOwners) {
    // The variable is set only while the agent is built and is removed right after, so it does not
    // carry into later tests of the process.
    setenv("ZEV_INTERNAL_TRACE", "YES", 1);
    ZEVAgent agent;
    unsetenv("ZEV_INTERNAL_TRACE");
    decideHeapTracing();
    // Every size check below assumes the traced prefix, so the test stops here if tracing is off.
    ASSERT_EQ(1, ZEVMemoryManager::heapTraceState());

    std::size_t before = ZEVMemoryManager::currentAllocation();
    void* small = ZEVMemoryManager::operator new(10);  // no thread object: empty names
    std::memset(small, 0x41, 10);
    // A traced block of n bytes adds n + PrefixSize: with before = B, this 10-byte request must
    // leave the count at B + 10 + PrefixSize.
    EXPECT_EQ(before + 10 + ZEVMemoryManager::PrefixSize, ZEVMemoryManager::currentAllocation());
    EXPECT_GE(ZEVMemoryManager::highWaterMark(), before + 10 + ZEVMemoryManager::PrefixSize);
    void* large = nullptr;
    // Inside a protected frame the thread has an object, so this block gets owner names; the small
    // one above was made outside any frame and reads " by  : ".
    ZEVProtect("ZEVCTEST", "Test::outer", [&] { large = allocateIn(1000); });
    ASSERT_NE(nullptr, large);
    std::memset(large, 0x42, 1000);

    TAV6_Capture capture;
    ZEVMemoryManager::heapWalk();
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    int smallAt = -1, largeAt = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        // The size printed is the whole block, prefix included. Only the first line with empty
        // owner names is taken, since blocks kept by the agent are listed too.
        if (text.find(std::to_string(10 + ZEVMemoryManager::PrefixSize) + " bytes of storage allocated at ") == 0 &&
            text.find(" by  : ") != std::string::npos && smallAt < 0) {
            smallAt = static_cast<int>(i);
            EXPECT_EQ(0u, lines[i + 1].text.find("10 bytes displayed from this allocation"));
            // The dump starts at offset 0000 and prints the fill bytes in groups of four, so ten
            // bytes end in a group of two.
            EXPECT_EQ(0u, lines[i + 2].text.find("0000-41414141 41414141 4141 "));
        }
        if (text.find(std::to_string(1000 + ZEVMemoryManager::PrefixSize) + " bytes of storage allocated at ") == 0 &&
            text.find(" by ZEVCTEST : Test::allocateIn") != std::string::npos) {
            largeAt = static_cast<int>(i);
            // Only 64 of the 1000 bytes are shown: lines at offsets 0000, 0010, 0020 and 0030
            // follow the header, and the line after them is not 0040.
            EXPECT_EQ(0u, lines[i + 1].text.find("64 bytes displayed from this allocation"));
            EXPECT_EQ(0u, lines[i + 5].text.find("0030-"));
            EXPECT_EQ(std::string::npos, lines[i + 6].text.find("0040-"));
        }
    }
    EXPECT_EQ("Contents of configuration heap follows:", lines.front().text);
    EXPECT_EQ("End contents of configuration heap", lines.back().text);
    ASSERT_GE(smallAt, 0);
    ASSERT_GE(largeAt, 0);
    // heapWalk lists blocks in allocation order, and small was allocated before large.
    EXPECT_LT(smallAt, largeAt);  // oldest first

    ZEVMemoryManager::operator delete(small, 10);
    ZEVMemoryManager::operator delete(large, 1000);
    // Freeing each block with its request size takes off its prefix too, bringing the count back
    // exactly.
    EXPECT_EQ(before, ZEVMemoryManager::currentAllocation());
}

TEST(ZEVHeapDebugTest, OverflowingSizeFailsCleanly) {
    decideHeapTracing();
    std::size_t before = ZEVMemoryManager::currentAllocation();
    // A size this close to SIZE_MAX cannot be served together with the prefix; outside any
    // recovery environment the call just returns null.
    EXPECT_EQ(nullptr, ZEVMemoryManager::operator new(SIZE_MAX - 8));
    EXPECT_EQ(before, ZEVMemoryManager::currentAllocation());

    // Inside a recovery environment the failure is recorded as exception 3.
    ZEVAgent agent;
    // Building the agent allocated blocks, so the baseline is read again.
    before = ZEVMemoryManager::currentAllocation();  // the agent keeps some blocks of its own
    unsigned code = 0;
    ZEVProtect("ZEVCTEST", "Test::outer", [&] {
        ZEVProtect("ZEVCTEST", "Test::inner", [&] {
            EXPECT_EQ(nullptr, ZEVMemoryManager::operator new(SIZE_MAX - 8));
            // The EXPECT above ran, so the failed allocation returned rather than unwinding. The
            // exception it recorded is read from the current element while the inner frame is
            // still active.
            code = static_cast<unsigned>(agent.getCurrentRecoveryElement()->getCurrentException()->getReturnCode());
        });
    });
    EXPECT_EQ(3u, code);
    EXPECT_EQ(before, ZEVMemoryManager::currentAllocation());
}
