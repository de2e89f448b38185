// The process environment and the recovery convention: recovery stacks, thread objects of
// threads the agent did not start, display of exceptions, quiesce, the internal trace.
#include "ZEVAgentDouble.h"

#include "agent/runtime/ZEVInternalTraceTable.h"
#include "agent/runtime/ZEVRecoverableThread.h"
#include "agent/runtime/ZEVRecovery.h"
#include "agent/runtime/ZEVThreadRecoveryEnvironmentElement.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWxmsg.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

// Exercises the recovery convention through the agent double. ZEVProtect pushes a recovery element
// on the calling thread's stack and gives a thread the agent did not start an object for the
// length of its outermost call. It catches what the body raises and records it on the handler's
// element. A raised exception is shown as a message chosen by severity, with a thread dump and
// internal trace when its dump option asks for them; a non-recoverable one makes the agent quiesce
// with code 2. The internal trace table is also tested on its own, as a ring of records and a
// shadow stack of entries.
ZEV_TRACE_UNIT("ZEVCTEST");

namespace {
// Elements keep the unit and function pointers they are given, and the tests compare them by
// address, so the same constants must be passed and compared.
const char* const Unit = "ZEVCTEST";
const char* const Outer = "Test::outer";
const char* const Middle = "Test::middle";
const char* const Inner = "Test::inner";

// Sets ZEV_INTERNAL_TRACE for the life of a test and restores it.
class InternalTraceSetting {
public:
    explicit InternalTraceSetting(const char* value) {
        const char* old = std::getenv("ZEV_INTERNAL_TRACE");
        hadOld = old != nullptr;
        if (old)
            oldValue = old;
        // A null value removes the variable, which gives the unset case of the level table.
        if (value)
            setenv("ZEV_INTERNAL_TRACE", value, 1);
        else
            unsetenv("ZEV_INTERNAL_TRACE");
    }
    // Puts back the value found at construction, or removes the variable if there was none, so the
    // shell's setting outlives the test.
    ~InternalTraceSetting() {
        if (hadOld)
            setenv("ZEV_INTERNAL_TRACE", oldValue.c_str(), 1);
        else
            unsetenv("ZEV_INTERNAL_TRACE");
    }

private:
    // Tells an unset variable apart from one set to an empty string.
    bool hadOld = false;
    std::string oldValue;
};

// Display is the default, so only the tests of suppression pass DoNotDisplay.
ZEVException makeException(unsigned code, int recoverable, ZEVException::_DumpOption dump,
                           ZEVException::_Severity severity,
                           ZEVException::_ShouldDisplayMessage display = ZEVException::Display) {
    return ZEVException(static_cast<ZEVReturnCode::_ReturnCode>(code), recoverable, 0, dump, severity, display);
}
}  // namespace

TEST(ZEVAgentEnvironmentTest, NothingHappensWithoutAnEnvironment) {
    ASSERT_EQ(nullptr, ZEVAgentEnvironment::getEnvironment());
    ZEVAgentEnvironment::setRecoveryEnvironment(Unit, Outer);
    // With no environment there is nothing to delete, and 0 says so.
    EXPECT_EQ(0, ZEVAgentEnvironment::deleteRecoveryEnvironment());
    EXPECT_EQ(0, ZEVAgentEnvironment::isErrorRecoveryEnabled());
    EXPECT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());
    // Nothing is raised: the raiser goes on.
    ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode(4u)));
    bool ran = false;
    // Without an agent the body still runs, and ZEVProtect reports that it completed.
    EXPECT_TRUE(ZEVProtect(Unit, Outer, [&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST(ZEVAgentEnvironmentTest, RecoveryEnvironmentWithoutAFrameRaisesNothing) {
    ZEVAgent agent;
    // This pushes an element but sets up no frame to jump to, so the raise below returns to its
    // caller. The delete returns 1 because it removed that element.
    ZEVAgentEnvironment::setRecoveryEnvironment(Unit, Outer);
    ASSERT_NE(nullptr, agent.getCurrentRecoveryElement());
    ZEVAgentEnvironment::raiseException(ZEVException(ZEVReturnCode(6u)));
    EXPECT_EQ(1, ZEVAgentEnvironment::deleteRecoveryEnvironment());
    EXPECT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());
}

TEST(ZEVAgentEnvironmentTest, LevelWordsAreReadWithoutCase) {
    struct Case {
        const char* word;
        int level;
        int size;
    } cases[] = {
        {"YES", 0x1E00, 200},  {"minor", 0x1E00, 200}, {"Private", 0xE00, 200}, {"RESTRICTED", 0x600, 200},
        {"Public", 0x200, 200}, {"NO", 0, 0},          {"PUBLICX", 0, 0},       {nullptr, 0, 0},
    };
    // Each case builds a fresh agent while the variable holds the word. Matching ignores case but
    // takes whole words: PUBLICX behaves like an unset variable, with level 0 and no table.
    for (const Case& c : cases) {
        InternalTraceSetting setting(c.word);
        ZEVAgent agent;
        EXPECT_EQ(c.level, agent.getInternalTraceLevel()) << (c.word ? c.word : "(unset)");
        // The table size is 200 whenever a level is set and 0 when none is.
        EXPECT_EQ(c.size, agent.internalTraceSize());
        EXPECT_EQ(&agent, ZEVAgent::getAgent());
        EXPECT_EQ(1, ZEVAgentEnvironment::isErrorRecoveryEnabled());
    }
    InternalTraceSetting setting("PRIVATE");
    ZEVAgent agent;
    // PRIVATE gives mask 0xE00, which is 0x800 | 0x400 | 0x200: bit 0x800 is in it and 0x1000 is
    // not.
    EXPECT_EQ(0, agent.isInternalTraceEnabled(0x1000));
    EXPECT_EQ(1, agent.isInternalTraceEnabled(0x800));
}

TEST(ZEVAgentEnvironmentTest, FrameworkThreadHasAnObjectOnlyDuringTheCall) {
    ZEVAgent agent;
    // A plain std::thread has no object outside ZEVProtect.
    std::thread framework([&] {
        EXPECT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());
        for (int call = 0; call < 2; ++call) {
            bool ran = ZEVProtect(Unit, Outer, [&] {
                ZEVRecoverableThread* self = ZEVAgentEnvironment::getActiveThread();
                ASSERT_NE(nullptr, self);
                EXPECT_EQ(1, agent.getThreadTable().numThreads());
                EXPECT_EQ(ZEVThread::Running, self->getState());
                EXPECT_EQ(1u, self->recoveryDepth());
                // The object found in the table by this thread's id is the active one, so the
                // thread is registered under its own id.
                EXPECT_EQ(self, agent.findThread(agent.findThread(0)->getThreadId()));
            });
            EXPECT_TRUE(ran);
            EXPECT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());
            // Leaving the outermost frame unregisters the object, and the second pass shows a new
            // one is made for each call.
            EXPECT_EQ(0, agent.getThreadTable().numThreads());
        }
    });
    framework.join();
}

TEST(ZEVAgentEnvironmentTest, NestedProtectionReachesDepthThreeAndReusesElements) {
    ZEVAgent agent;
    ZEVThreadRecoveryEnvironmentElement* third = nullptr;
    ZEVProtect(Unit, Outer, [&] {
        ZEVRecoverableThread* self = ZEVAgentEnvironment::getActiveThread();
        ZEVProtect(Unit, Middle, [&] {
            ZEVProtect(Unit, Inner, [&] {
                EXPECT_EQ(3u, self->recoveryDepth());
                third = agent.getCurrentRecoveryElement();
                EXPECT_EQ(Inner, third->getFunction());
                EXPECT_EQ(Unit, third->getUnit());
            });
            EXPECT_EQ(2u, self->recoveryDepth());
            EXPECT_EQ(Middle, agent.getCurrentRecoveryElement()->getFunction());
            // Popping lowers the depth but keeps the elements: the stack still holds three for
            // reuse.
            EXPECT_EQ(3u, self->recoveryStackSize());
            ZEVProtect(Unit, Outer, [&] {
                // The slot at depth 3 is reused with a fresh element.
                EXPECT_EQ(third, agent.getCurrentRecoveryElement());
                // The reused element takes the names of the frame now using it.
                EXPECT_EQ(Outer, third->getFunction());
            });
        });
        EXPECT_EQ(1u, self->recoveryDepth());
        EXPECT_EQ(3u, self->recoveryStackSize());
    });
    EXPECT_EQ(nullptr, ZEVAgentEnvironment::getActiveThread());

    // A pop without a push leaves the depth at 0 rather than wrapping it round.
    ZEVRecoverableThread loose;
    loose.popRecoveryEnvironment();
    EXPECT_EQ(0u, loose.recoveryDepth());
    EXPECT_EQ(nullptr, loose.getCurrentRecoveryElement());
    // At depth 0 the object holds no element and may be deleted.
    EXPECT_EQ(1, loose.canBeDeleted());
}

// A thread object whose recovery stack finds no room for new elements while asked to.
class CrampedThread : public ZEVRecoverableThread {
public:
    bool noRoom = false;

protected:
    ZEVThreadRecoveryEnvironmentElement* newRecoveryElement(const char* unit,
                                                            const char* function) override {
        // While noRoom is set this returns null, which the base push treats as having no room for
        // the frame.
        return noRoom ? nullptr : ZEVRecoverableThread::newRecoveryElement(unit, function);
    }
};

// A push that finds no room records nothing, and neither do the pushes nested in it; their
// pops leave the caller's element current, and the pops after them pop as usual.
TEST(ZEVAgentEnvironmentTest, PushesWithoutRoomKeepTheCallersElement) {
    CrampedThread thread;
    thread.pushRecoveryEnvironment(Unit, Outer);
    ZEVThreadRecoveryEnvironmentElement* outer = thread.getCurrentRecoveryElement();
    ASSERT_NE(nullptr, outer);
    thread.noRoom = true;
    thread.pushRecoveryEnvironment(Unit, Middle);
    thread.noRoom = false;
    // Inner is nested in Middle, which found no room, so Inner records nothing either, even though
    // there is room again.
    thread.pushRecoveryEnvironment(Unit, Inner);  // nested in the one without room
    EXPECT_EQ(outer, thread.getCurrentRecoveryElement());
    EXPECT_EQ(1u, thread.recoveryDepth());
    // Only Outer is recorded, so the depth is 1, and the thread cannot be deleted while that
    // element is held.
    EXPECT_EQ(0, thread.canBeDeleted());
    // These two pops match the unrecorded Inner and Middle pushes and leave outer current; only
    // the third pop removes it.
    thread.popRecoveryEnvironment();
    thread.popRecoveryEnvironment();
    EXPECT_EQ(outer, thread.getCurrentRecoveryElement());
    EXPECT_EQ(Outer, outer->getFunction());
    thread.popRecoveryEnvironment();
    EXPECT_EQ(0u, thread.recoveryDepth());
    EXPECT_EQ(1, thread.canBeDeleted());
    // With room again, a push records as before.
    thread.pushRecoveryEnvironment(Unit, Inner);
    EXPECT_EQ(1u, thread.recoveryDepth());
    thread.popRecoveryEnvironment();
}

TEST(ZEVAgentEnvironmentTest, RaisedExceptionsAreDisplayedBySeverity) {
    struct Case {
        int severity;
        int message;
    } cases[] = {{0, 56}, {1, 55}, {2, 2}, {5, 2}};
    for (const Case& c : cases) {
        // A fresh agent, recorder and capture for each case start every count at zero.
        QuiesceCountingAgent agent;
        MessageRecorder messages;
        TAV6_Capture capture;
        ZEVProtect(Unit, Outer, [&] {
            bool completed = ZEVProtect(Unit, Inner, [&] {
                ZEVAgentEnvironment::raiseException(
                    makeException(7, 1, ZEVException::MessageOnly, static_cast<ZEVException::_Severity>(c.severity)));
                ADD_FAILURE() << "the raise returned";
            });
            EXPECT_FALSE(completed);
            // The handler's element keeps the exception.
            ZEVThreadRecoveryEnvironmentElement* element = ZEVAgentEnvironment::getActiveThread()->recoveryElement(1);
            // The code 7 raised in the inner frame is read in the outer body, after the inner
            // frame has returned false.
            EXPECT_EQ(7u, static_cast<unsigned>(element->getCurrentException()->getReturnCode()));
            EXPECT_EQ(0u, element->getCurrentException()->getSystemCode());
        });
        std::vector<MessageRecorder::Message> taken = messages.taken();
        ASSERT_EQ(1u, taken.size());
        EXPECT_EQ(c.message, taken[0].number);
        // p1 is the text for return code 7; p2 and p3 name the frame that caught it.
        EXPECT_EQ("Unable to locate the application server", taken[0].p1);
        EXPECT_EQ(Unit, taken[0].p2);
        EXPECT_EQ(Inner, taken[0].p3);
        // Message only: no dump, and a recoverable exception asks for no quiesce.
        EXPECT_EQ(0u, capture.count("Dump of all registered threads follows"));
        EXPECT_TRUE(agent.codes().empty());
    }
}

TEST(ZEVAgentEnvironmentTest, DumpOptionZeroAddsInternalTraceAndDiagnosticDump) {
    // Tracing on gives the thread a trace table, which the dump prints.
    InternalTraceSetting setting("YES");
    QuiesceCountingAgent agent;
    MessageRecorder messages;
    TAV6_Capture capture;
    bool completed = ZEVProtect(Unit, Outer, [&] {
        // Recoverable 0 with DumpAll and Error asks for the message, the internal trace, the
        // thread dump with memory use, and a quiesce.
        ZEVAgentEnvironment::raiseException(makeException(4, 0, ZEVException::DumpAll, ZEVException::Error));
    });
    EXPECT_FALSE(completed);
    ASSERT_EQ(1u, messages.taken().size());
    EXPECT_EQ(2, messages.taken()[0].number);
    EXPECT_EQ(1u, capture.count("Internal Trace for thread id"));
    EXPECT_EQ(1u, capture.count("Dump of all registered threads follows"));
    EXPECT_EQ(1u, capture.count("The current amount of memory in use is"));
    EXPECT_EQ(1u, capture.count("Recovery stack follows"));
    // Not recoverable: the agent is asked to quiesce with code 2, and keeps running.
    ASSERT_EQ(1u, agent.codes().size());
    EXPECT_EQ(2u, agent.codes()[0]);
}

TEST(ZEVAgentEnvironmentTest, UndisplayedAndAlreadyDisplayedExceptionsPrintNothing) {
    QuiesceCountingAgent agent;
    {
        MessageRecorder messages;
        TAV6_Capture capture;
        ZEVProtect(Unit, Outer, [&] {
            // DoNotDisplay suppresses both the message and the dump, even with DumpAll set.
            ZEVAgentEnvironment::raiseException(
                makeException(9, 1, ZEVException::DumpAll, ZEVException::Error, ZEVException::DoNotDisplay));
        });
        EXPECT_TRUE(messages.taken().empty());
        EXPECT_EQ(0u, capture.count("Dump of all registered threads follows"));
    }
    {
        // Displayed with a dump by the inner handler and raised on: the outer handler
        // finds it displayed and prints nothing more.
        MessageRecorder messages;
        TAV6_Capture capture;
        bool innerReturned = false;
        bool completed = ZEVProtect(Unit, Outer, [&] {
            // ZEVProtectOrRaise shows the exception and raises it on to the enclosing frame, so
            // the line after it never runs.
            ZEVProtectOrRaise(Unit, Inner, [&] {
                ZEVAgentEnvironment::raiseException(makeException(9, 1, ZEVException::DumpAll, ZEVException::Error));
            });
            innerReturned = true;
        });
        EXPECT_FALSE(completed);
        EXPECT_FALSE(innerReturned);
        ASSERT_EQ(1u, messages.taken().size());
        // The one message names Inner, the frame that showed it first.
        EXPECT_EQ(Inner, messages.taken()[0].p3);
        EXPECT_EQ(1u, capture.count("Dump of all registered threads follows"));
    }
    {
        // With message only nothing marks it, so each frame shows it again.
        MessageRecorder messages;
        ZEVProtect(Unit, Outer, [&] {
            ZEVProtectOrRaise(Unit, Inner, [&] {
                ZEVAgentEnvironment::raiseException(makeException(9, 1, ZEVException::MessageOnly, ZEVException::Warning));
            });
        });
        // With MessageOnly both frames show it. The second message comes from Outer, and its
        // number, 55, follows from severity Warning.
        ASSERT_EQ(2u, messages.taken().size());
        EXPECT_EQ(55, messages.taken()[1].number);
        EXPECT_EQ(Outer, messages.taken()[1].p3);
    }
    // Every exception raised here was recoverable, so none asked for a quiesce.
    EXPECT_TRUE(agent.codes().empty());
}

TEST(ZEVAgentEnvironmentTest, ForeignExceptionIsAProgramFault) {
    QuiesceCountingAgent agent;
    MessageRecorder messages;
    unsigned long systemCode = 0;
    unsigned code = 0;
    ZEVProtect(Unit, Outer, [&] {
        // A standard exception thrown through the frame is recorded as return code 5 with the
        // std-exception fault as its system code.
        EXPECT_FALSE(ZEVProtect(Unit, Inner, [&] { throw std::runtime_error("boom"); }));
        const ZEVException* e = ZEVAgentEnvironment::getActiveThread()->recoveryElement(1)->getCurrentException();
        code = static_cast<unsigned>(e->getReturnCode());
        systemCode = e->getSystemCode();
    });
    EXPECT_EQ(5u, code);
    EXPECT_EQ(JEX6_FAULT_STD_EXCEPTION, systemCode);
    ASSERT_EQ(1u, messages.taken().size());
    EXPECT_EQ(2, messages.taken()[0].number);
    EXPECT_EQ("An exception was caught", messages.taken()[0].p1);
    ASSERT_EQ(1u, agent.codes().size());
    // It is handled as non-recoverable, so the agent is asked to quiesce with code 2.
    EXPECT_EQ(2u, agent.codes()[0]);
}

TEST(ZEVAgentEnvironmentTest, ToolsErrorInsideAFrameBecomesExceptionOne) {
    QuiesceCountingAgent agent;
    MessageRecorder messages;
    unsigned code = 0;
    ZEVProtect(Unit, Outer, [&] {
        // A tools-library error raised in the frame becomes return code 1. It is shown as message
        // 2 but, unlike the standard exception, asks for no quiesce.
        EXPECT_FALSE(ZEVProtect(Unit, Inner, [&] { RWxmsg("index out of range").raise(); }));
        code = static_cast<unsigned>(
            ZEVAgentEnvironment::getActiveThread()->recoveryElement(1)->getCurrentException()->getReturnCode());
    });
    EXPECT_EQ(1u, code);
    ASSERT_EQ(1u, messages.taken().size());
    EXPECT_EQ(2, messages.taken()[0].number);
    EXPECT_TRUE(agent.codes().empty());
}

TEST(ZEVAgentEnvironmentTest, DisplayWithoutElementDumpsOnly) {
    ZEVAgent agent;
    MessageRecorder messages;
    TAV6_Capture capture;
    // With no current recovery element there is no exception to show, but the thread dump is still
    // printed.
    agent.displayException(Unit, Outer);
    EXPECT_TRUE(messages.taken().empty());
    EXPECT_EQ(1u, capture.count("Dump of all registered threads follows"));
}

namespace {
int tracedFunction(int value) {
    // The entry records the function under the private class, and ZEV_RETURN records an exit with
    // the returned value before returning it.
    ZEV_ENTRY("tracedFunction", ZEV_PRIVATE);
    ZEV_RETURN(value * 2);
}
}  // namespace

TEST(ZEVInternalTraceTest, FunctionsRecordEntryAndExitByClass) {
    {
        InternalTraceSetting setting("RESTRICTED");
        ZEVAgent agent;
        ZEVProtect(Unit, Outer, [&] {
            const ZEVInternalTraceTable* table = ZEVAgentEnvironment::getActiveThread()->getTraceTable();
            ASSERT_NE(nullptr, table);
            int before = table->recordCount();
            tracedFunction(1);  // private: not recorded at this level
            EXPECT_EQ(before, table->recordCount());
        });
    }
    int result = 0;
    InternalTraceSetting all("YES");
    ZEVAgent everything;
    ZEVProtect(Unit, Outer, [&] {
        const ZEVInternalTraceTable* table = ZEVAgentEnvironment::getActiveThread()->getTraceTable();
        int before = table->recordCount();
        result = tracedFunction(21);
        // One call adds two records, its entry and its exit.
        ASSERT_EQ(before + 2, table->recordCount());
        EXPECT_STREQ("tracedFunction", table->record(before)->getFunctionName());
        // The file field holds the trace unit from ZEV_TRACE_UNIT, not the source file name.
        EXPECT_STREQ("ZEVCTEST", table->record(before)->getFileName());
        EXPECT_EQ(ZEVTraceExit, table->record(before + 1)->getType());
        // The exit records the returned value: 21 * 2 = 42.
        EXPECT_EQ(42u, table->record(before + 1)->getValue());
    });
    EXPECT_EQ(42, result);
}

TEST(ZEVInternalTraceTest, RingWrapsAndPrintsOldestFirst) {
    ZEVInternalTraceTable table(200);
    std::vector<std::string> names;
    for (int i = 0; i < 205; ++i) {
        names.push_back("f" + std::to_string(i));
        table.newTraceEntry("ZEVCTEST", names.back().c_str(), ZEVTraceEntry, 0);
        table.newTraceEntry("ZEVCTEST", names.back().c_str(), ZEVTraceExit, static_cast<unsigned long>(i));
    }
    // 410 records in a ring of 200: the last 200, oldest first.
    TAV6_Capture capture;
    table.print();
    std::vector<TAV6_CapturedLine> lines = capture.lines();
    // The loop writes records 0 to 409 (two for each i). The ring keeps records 210 to 409: from
    // the entry of f105 (210 = 2 * 105) to the exit of f204, whose value 204 prints as hex CC.
    ASSERT_EQ(200u, lines.size());
    EXPECT_EQ("Trace Entry: File: ZEVCTEST  Function: f105   Type: Entry  Parm: 0X       0 ", lines.front().text);
    EXPECT_EQ("Trace Entry: File: ZEVCTEST  Function: f204   Type: Exit  Parm: 0X      CC ", lines.back().text);

    ZEVInternalTraceTable exact(200);
    for (int i = 0; i < 200; ++i)
        exact.newTraceEntry("U", "g", ZEVTraceEntry, 0);
    TAV6_Capture second;
    exact.print();
    // A ring filled exactly to its size prints all 200 records.
    EXPECT_EQ(200u, second.lines().size());

    ZEVInternalTraceTable empty(200);
    TAV6_Capture none;
    empty.print();
    // An empty table prints no lines at all.
    EXPECT_EQ(0u, none.lines().size());
}

TEST(ZEVInternalTraceTest, ShadowStackFollowsEntriesAndExits) {
    ZEVInternalTraceTable table(200);
    table.newTraceEntry("U", "f", ZEVTraceEntry, 0);
    table.newTraceEntry("U", "g", ZEVTraceEntry, 0);
    table.newTraceEntry("U", "h", ZEVTraceEntry, 0);
    table.newTraceEntry("U", "g", ZEVTraceExit, 0);
    // After entries f, g and h, the exit of g pops to the nearest g, taking h with it and leaving
    // only f.
    ASSERT_EQ(1, table.stackDepth());
    RWCString file, function;
    EXPECT_EQ(1, table.getSourceFileAndFunctionName(file, function, 0));
    EXPECT_STREQ("f", function.data());
    // Index 1 is beyond the depth, so the lookup fails with 0.
    EXPECT_EQ(0, table.getSourceFileAndFunctionName(file, function, 1));
    table.newTraceEntry("U", "never", ZEVTraceExit, 0);
    // An exit whose name is not on the stack empties it, here from depth 1 to 0.
    EXPECT_EQ(0, table.stackDepth());

    // A full stack drops further entries; the exit of a dropped one pops to its nearest
    // namesake, or empties the stack.
    for (int i = 0; i < 201; ++i)
        table.newTraceEntry("U", i == 199 ? "twin" : (i == 200 ? "twin" : "x"), ZEVTraceEntry, 0);
    // Entries 0 to 199 fill the 200 slots, the last being the twin at i = 199; the twin at i = 200
    // is dropped.
    EXPECT_EQ(200, table.stackDepth());
    table.newTraceEntry("U", "twin", ZEVTraceExit, 0);
    // The exit of the dropped twin pops the twin at slot 200, leaving 199 entries.
    EXPECT_EQ(199, table.stackDepth());
    table.newTraceEntry("U", "nobody", ZEVTraceExit, 0);
    EXPECT_EQ(0, table.stackDepth());

    // Names are cut to their fields.
    std::string longName(300, 'n');
    table.newTraceEntry("A_VERY_LONG_COMPONENT_NAME", longName.c_str(), ZEVTraceEntry, 0);
    EXPECT_EQ(1, table.getSourceFileAndFunctionName(file, function, 0));
    EXPECT_EQ(19u, file.length());
    // The 26-character unit is cut to 19 characters and the 300-character name to 119.
    EXPECT_EQ(119u, function.length());
}

TEST(ZEVInternalTraceTest, NoTraceTableWhileDisabled) {
    InternalTraceSetting setting("NO");
    ZEVAgent agent;
    ZEVProtect(Unit, Outer, [&] {
        ZEVRecoverableThread* self = ZEVAgentEnvironment::getActiveThread();
        // At level NO the thread gets no trace table.
        EXPECT_EQ(nullptr, self->getTraceTable());
        RWCString file("keep"), function("keep");
        EXPECT_EQ(0, agent.getSourceFileAndFunctionName(file, function, 0));
        // With no table the lookup returns 0 and leaves the caller's strings as they were.
        EXPECT_STREQ("keep", file.data());
        TAV6_Capture capture;
        self->printInternalTrace();
        self->printStackDump();
        // Neither print writes a line when there is no table.
        EXPECT_EQ(0u, capture.lines().size());
    });
}
