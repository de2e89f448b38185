// One element of a thread's recovery stack: the protected function that opened it and the
// exception last stored in it.
#pragma once

#include "agent/runtime/ZEVCollectable.h"
#include "agent/runtime/ZEVException.h"

class ZEVThreadRecoveryEnvironmentElement : public ZEVCollectable {
public:
    ZEVThreadRecoveryEnvironmentElement();
    // The two names are static texts (trace names); they are kept, not copied.
    ZEVThreadRecoveryEnvironmentElement(const char* unit, const char* function);
    ZEVThreadRecoveryEnvironmentElement(const ZEVThreadRecoveryEnvironmentElement& other);
    ZEVThreadRecoveryEnvironmentElement& operator=(const ZEVThreadRecoveryEnvironmentElement& other);
    ~ZEVThreadRecoveryEnvironmentElement() override = default;

    // Identity: an element equals only itself.
    int operator==(const ZEVThreadRecoveryEnvironmentElement& other) const;

    RWClassID isA() const override { return 32765; }

    const char* getUnit() const { return unit; }
    const char* getFunction() const { return function; }
    const ZEVException* getCurrentException() const { return &currentException; }

    void setException(const ZEVException& exception);
    // Stores the exception here and raises to the innermost frame with code 0.
    [[noreturn]] void throwException(const ZEVException& exception);

private:
    ZEVException currentException;
    const char* unit;
    const char* function;
};
