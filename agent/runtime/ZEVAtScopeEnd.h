// Runs a function when the scope ends, also when a raise passes through it: the steps a
// thread body owes its waiters on every way out. The function must not raise.
#pragma once

#include <utility>

template <class Steps>
class ZEVAtScopeEnd {
public:
    explicit ZEVAtScopeEnd(Steps steps) : steps(std::move(steps)) {}
    ~ZEVAtScopeEnd() { steps(); }
    ZEVAtScopeEnd(const ZEVAtScopeEnd&) = delete;
    ZEVAtScopeEnd& operator=(const ZEVAtScopeEnd&) = delete;

private:
    Steps steps;
};
