// Frame-based exceptions, built on C++ exceptions.
//
// Each thread has an anchor (JEX6_Thread): the top frame record and the last raised code. A
// protected function links its own frame record for as long as its body runs and handles every
// raise that reaches it. A raise (JEX6__Raise) is a C++ exception of type JEX6_Raised carrying the
// code: it unwinds to the innermost protected function, running the destructors of everything in
// between (a frame record unlinks itself from its destructor), so no longjmp ever crosses C++
// objects.
//
// The simplest protected block is JEX6_Protect:
//
//     unsigned long code = 0;
//     if (!JEX6_Protect([&] { body(); }, &code)) {
//         // raised path: the frame is already unlinked; `code` is 0 for the agent's own raises
//         // and nonzero for a program fault (a C++ exception that is not ours).
//     }
//
// Rules for code between a frame and a raise:
// - never swallow JEX6_Raised in a catch(...) of your own: rethrow it;
// - never raise from a destructor or a noexcept function (the C++ runtime would terminate);
// - a catch(...) that may meet thread cancellation must first catch abi::__forced_unwind and
//   rethrow it, as JEX6_Protect does.
#pragma once

#include <cxxabi.h>

#include <exception>
#include <utility>

struct JEX6_Frame;

// Word 0: the top frame record; word 1: the last raised code.
struct JEX6_Anchor {
    JEX6_Frame* top;
    unsigned long raisedCode;
};

// What a raise throws. Deliberately not a std::exception, so that code catching std::exception
// does not take it for a foreign fault.
struct JEX6_Raised {
    unsigned long code;
};

// Raised codes of program faults: C++ exceptions that are not the agent's own.
constexpr unsigned long JEX6_FAULT_STD_EXCEPTION = 0xC0DE0001ul;  // a std::exception
constexpr unsigned long JEX6_FAULT_UNKNOWN = 0xC0DE0002ul;        // anything else

constexpr unsigned JEX6_FRAME_TYPE = 0x03040003u;

// The calling thread's anchor (never null).
JEX6_Anchor* JEX6_Thread();

// Takes `record` out of the anchor's chain when it is not on top (records linked above it are
// dropped with it). Does nothing when the record is no longer linked.
void JEX6__DropFrame(JEX6_Anchor* anchor, JEX6_Frame* record, const char* file, int line);

// Raises `code` to the innermost frame of the calling thread: sets the anchor's raised code and
// throws JEX6_Raised. Raising on a thread without a linked frame is a programming error: it writes
// a trace line and aborts the process.
[[noreturn]] void JEX6__Raise(JEX6_Anchor* anchor, unsigned long code);

// Records a foreign C++ exception as a program fault: writes an error line (flag 0x80) naming
// `what` (may be null), sets the anchor's raised code and returns it.
unsigned long JEX6__ForeignFault(JEX6_Anchor* anchor, unsigned long code, const char* what);

// A frame record: linked on construction as the anchor's new top record, unlinked on destruction
// (directly when still on top, else through JEX6__DropFrame).
struct JEX6_Frame {
    JEX6_Frame* link;  // the record beneath
    unsigned type;     // JEX6_FRAME_TYPE
    JEX6_Anchor* anchor;
    const char* file;
    int line;

    explicit JEX6_Frame(JEX6_Anchor* a = JEX6_Thread(), const char* f = __builtin_FILE(),
                        int l = __builtin_LINE())
        : link(a->top), type(JEX6_FRAME_TYPE), anchor(a), file(f), line(l) {
        a->top = this;
    }
    ~JEX6_Frame() {
        if (anchor->top == this) {
            anchor->top = link;
        } else {
            JEX6__DropFrame(anchor, this, file, line);
        }
    }
    JEX6_Frame(const JEX6_Frame&) = delete;
    JEX6_Frame& operator=(const JEX6_Frame&) = delete;
};

// Runs `body` inside a linked frame. Returns true when the body ran to its end. Returns false when
// a raise or a foreign C++ exception ended it; `*raisedCode` (when given) and the anchor's word 1
// then hold the raised code: the code passed to JEX6__Raise (0 for the agent's own exceptions), or
// JEX6_FAULT_STD_EXCEPTION / JEX6_FAULT_UNKNOWN for a foreign exception. Thread cancellation passes
// through untouched.
// The cancellation object is not a C++ object: binding the catch clause's reference to it
// is what the runtime expects, but the null-reference check would take it for a fault.
template <class Body>
__attribute__((no_sanitize("null"))) bool JEX6_Protect(
    Body&& body, unsigned long* raisedCode = nullptr, const char* file = __builtin_FILE(),
    int line = __builtin_LINE()) {
    JEX6_Anchor* anchor = JEX6_Thread();
    unsigned long code = 0;
    try {
        JEX6_Frame frame(anchor, file, line);
        std::forward<Body>(body)();
        return true;
    } catch (abi::__forced_unwind&) {
        // Thread cancellation must go on unwinding, or the runtime aborts the process.
        throw;
    } catch (const JEX6_Raised& raised) {
        code = raised.code;
        anchor->raisedCode = code;
    } catch (const std::exception& e) {
        code = JEX6__ForeignFault(anchor, JEX6_FAULT_STD_EXCEPTION, e.what());
    } catch (...) {
        code = JEX6__ForeignFault(anchor, JEX6_FAULT_UNKNOWN, nullptr);
    }
    if (raisedCode) *raisedCode = code;
    return false;
}
