/*
 * Tests JEX6 protected calls. JEX6_Protect runs a body under a frame linked onto the calling
 * thread's anchor. It returns true if the body completes and false if a raise or an exception ends
 * it, storing the raised code where asked and in the anchor's raisedCode. A raise unwinds C++
 * objects up to the innermost frame, and a handler may raise again to the next frame out. Foreign
 * exceptions become fault codes with a trace line, and thread cancellation passes through without
 * reaching a handler. Tracker destructors log the unwinding order that the tests compare.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/services/JEX6.h"
#include "platform/services/TAV6.h"

namespace {

using Log = std::vector<std::string>;

// Logs ~name when destroyed, so the log shows when unwinding reaches each scope.
struct Tracker {
    Log& log;
    std::string name;
    ~Tracker() { log.push_back("~" + name); }
};

// Counts frames by following link from the anchor's top to null, one for each active protected
// level.
int frameDepth() {
    int n = 0;
    for (JEX6_Frame* f = JEX6_Thread()->top; f; f = f->link) ++n;
    return n;
}

// Raises from outside any lambda, so the raise must also unwind an ordinary call frame and its
// Tracker.
[[noreturn]] void raiseFromPlainFunction(Log& log, unsigned long code) {
    Tracker t{log, "helper"};
    JEX6__Raise(JEX6_Thread(), code);
}

// Three nested protected levels; the third one's body calls a plain function that raises.
void threeLevels(Log& log, unsigned long code) {
    // 99 is overwritten only when the third level's body is ended by a raise.
    unsigned long raised = 99;
    bool done1 = JEX6_Protect([&] {
        Tracker t1{log, "body1"};
        bool done2 = JEX6_Protect([&] {
            Tracker t2{log, "body2"};
            bool done3 = JEX6_Protect([&] {
                Tracker t3{log, "body3"};
                log.push_back("depth " + std::to_string(frameDepth()));
                raiseFromPlainFunction(log, code);
            }, &raised);
            // Only the innermost level sees the raise; levels two and one then complete normally.
            log.push_back(done3 ? "completed3" : "handler3 code " + std::to_string(raised));
            // One frame fewer once the third level has returned.
            log.push_back("depth " + std::to_string(frameDepth()));
        });
        log.push_back(done2 ? "completed2" : "handler2");
    });
    log.push_back(done1 ? "completed1" : "handler1");
}

TEST(Frames, RaiseThreeLevelsDownResumesInTheInnermostHandlerAfterUnwinding) {
    Log log;
    threeLevels(log, 0);
    // ~helper and ~body3 come before the handler line, so the objects are destroyed before the
    // handler resumes; code 0 still counts as a raise.
    const Log expected = {"depth 3", "~helper", "~body3", "handler3 code 0", "depth 2",
                          "~body2", "completed2", "~body1", "completed1"};
    EXPECT_EQ(log, expected);
    // The anchor keeps the last raised code, 0 here, and no frame remains.
    EXPECT_EQ(JEX6_Thread()->raisedCode, 0u);
    EXPECT_EQ(JEX6_Thread()->top, nullptr);
}

TEST(Frames, RaisedCodeReachesTheHandlerAndTheAnchor) {
    Log log;
    threeLevels(log, 7);
    // Index 3 is the handler line, in the order the previous test lists.
    EXPECT_EQ(log[3], "handler3 code 7");
    EXPECT_EQ(JEX6_Thread()->raisedCode, 7u);
}

TEST(Frames, AHandlerThatRaisesAgainPassesItToTheCallersFrame) {
    Log log;
    unsigned long outerCode = 99;
    bool done = JEX6_Protect([&] {
        unsigned long innerCode = 99;
        // The inner handler runs and then raises again; that second raise must leave the outer
        // body at once, so "not reached" is never logged.
        if (!JEX6_Protect([&] { JEX6__Raise(JEX6_Thread(), 0); }, &innerCode)) {
            log.push_back("inner handler");
            JEX6__Raise(JEX6_Thread(), 0);
        }
        log.push_back("not reached");
    }, &outerCode);
    EXPECT_FALSE(done);
    EXPECT_EQ(outerCode, 0u);
    EXPECT_EQ(log, Log{"inner handler"});
    EXPECT_EQ(JEX6_Thread()->top, nullptr);
}

TEST(Frames, ForeignExceptionsReachTheHandlerAsProgramFaults) {
    // Setting 0x80 lets the fault lines through to the capture, so their text can be counted.
    TAV6_Configure("*=0x80");
    TAV6_Capture capture;
    Log log;
    unsigned long code = 0;
    EXPECT_FALSE(JEX6_Protect([&] {
        Tracker t{log, "std"};
        // A std::exception becomes JEX6_FAULT_STD_EXCEPTION, a nonzero code, and its message is
        // traced once.
        throw std::runtime_error("disk on fire");
    }, &code));
    EXPECT_EQ(code, JEX6_FAULT_STD_EXCEPTION);
    EXPECT_NE(code, 0u);
    EXPECT_EQ(JEX6_Thread()->raisedCode, code);

    code = 0;
    EXPECT_FALSE(JEX6_Protect([&] {
        Tracker t{log, "int"};
        // A thrown int becomes JEX6_FAULT_UNKNOWN, with a line about an exception of unknown type.
        throw 42;
    }, &code));
    EXPECT_EQ(code, JEX6_FAULT_UNKNOWN);
    EXPECT_EQ(log, (Log{"~std", "~int"}));
    EXPECT_EQ(JEX6_Thread()->top, nullptr);
    EXPECT_EQ(capture.count("disk on fire"), 1u);
    EXPECT_EQ(capture.count("of unknown type"), 1u);
}

TEST(Frames, ABodyThatCompletesLeavesTheAnchorAsItWas) {
    // Presets the anchor's code, to show that a completing body leaves both it and the caller's
    // code variable untouched.
    JEX6_Thread()->raisedCode = 5;
    unsigned long code = 77;
    EXPECT_TRUE(JEX6_Protect([] {}, &code));
    EXPECT_EQ(code, 77u);
    EXPECT_EQ(JEX6_Thread()->raisedCode, 5u);
    EXPECT_EQ(JEX6_Thread()->top, nullptr);
}

TEST(Frames, RecordsLeftOutOfOrderAreDropped) {
    TAV6_Capture capture;
    JEX6_Anchor* anchor = JEX6_Thread();
    // Constructing a JEX6_Frame links it on top of the anchor, as inner->link == outer shows; base
    // stays at the bottom.
    JEX6_Frame base(anchor);
    auto* outer = new JEX6_Frame(anchor);
    auto* inner = new JEX6_Frame(anchor);
    EXPECT_EQ(outer->type, JEX6_FRAME_TYPE);
    EXPECT_EQ(inner->link, outer);
    delete outer;  // not on top: dropped together with the record above it
    EXPECT_EQ(anchor->top, &base);
    delete inner;  // no longer linked: nothing changes
    EXPECT_EQ(anchor->top, &base);
    // Dropping the out-of-order records writes exactly one trace line.
    EXPECT_EQ(capture.count("dropped out of order"), 1u);
}

TEST(FramesDeathTest, RaiseWithoutAFrameEndsTheProcess) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    // The empty pattern accepts any output, so only the death of the process is checked.
    EXPECT_DEATH(JEX6__Raise(JEX6_Thread(), 3), "");
}

// Thread cancellation unwinds through a protected body without being taken for a fault.
struct CancelState {
    std::atomic<bool> inBody{false};
    std::atomic<bool> handled{false};
    std::atomic<bool> destroyed{false};
};

struct SetOnDestroy {
    std::atomic<bool>& flag;
    ~SetOnDestroy() { flag = true; }
};

// Loops forever inside a protected body, with pthread_testcancel as the cancellation point, so
// only cancellation can end it.
void* cancellable(void* arg) {
    auto* st = static_cast<CancelState*>(arg);
    if (!JEX6_Protect([&] {
            SetOnDestroy guard{st->destroyed};
            st->inBody = true;
            for (;;) {
                ::pthread_testcancel();
                ::sched_yield();
            }
        })) {
        // This would be set only if the cancellation were taken for a fault and handled; the test
        // expects it to stay false.
        st->handled = true;
    }
    return nullptr;
}

TEST(Frames, ThreadCancellationPassesThroughTheHandler) {
    CancelState st;
    pthread_t t;
    ASSERT_EQ(::pthread_create(&t, nullptr, cancellable, &st), 0);
    while (!st.inBody) ::sched_yield();
    ASSERT_EQ(::pthread_cancel(t), 0);
    void* result = nullptr;
    ASSERT_EQ(::pthread_join(t, &result), 0);
    // The thread ended by cancellation rather than by returning, and the guard's destructor ran
    // while unwinding.
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(st.destroyed);
    EXPECT_FALSE(st.handled);
}

}  // namespace
