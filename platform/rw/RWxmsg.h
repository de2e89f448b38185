#ifndef ZEV_PLATFORM_RW_RWXMSG_H
#define ZEV_PLATFORM_RW_RWXMSG_H

// RWxmsg: the error object of the collection-class library, and the
// process-wide error hook.
//
// When the library meets an error (an index out of range, a substring
// outside its string) it first calls the installed hook with the error,
// then throws the RWxmsg. The hook may throw an exception of its own (the
// agent raises its exception 1 there); when it returns, the operation does
// not go on with bad arguments: the RWxmsg is thrown.

#include <exception>
#include <string>

class RWxmsg : public std::exception {
public:
    explicit RWxmsg(const char* why);
    explicit RWxmsg(const std::string& why);
    RWxmsg(const RWxmsg&) = default;
    RWxmsg& operator=(const RWxmsg&) = default;
    ~RWxmsg() override;

    // The text of the error.
    const char* why() const noexcept { return why_.c_str(); }
    const char* what() const noexcept override { return why_.c_str(); }

    // Reports the error through the hook, then throws a copy of it.
    [[noreturn]] void raise() const;

private:
    std::string why_;
};

// The error hook: called with every error before it is thrown.
typedef void (*rwErrHandler)(const RWxmsg&);

// Installs the hook (null removes it) and returns the previous one.
// Safe to call from any thread.
rwErrHandler rwSetErrHandler(rwErrHandler handler);

#endif
