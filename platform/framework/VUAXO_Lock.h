#pragma once
#include <mutex>

// The lock of one table manager. Recursive, because a push may log a message whose product
// event is pushed again on the same thread.
class VUAXO_Lock {
public:
    void Get() { mutex_.lock(); }
    void Release() { mutex_.unlock(); }

private:
    std::recursive_mutex mutex_;
};
