#pragma once
#include <string>

// The requester's context of one request. Tables pass it through to vuaxo unread.
class ContextInfo {
public:
    ContextInfo() = default;
    explicit ContextInfo(const char* user) : user_(user ? user : "") {}
    const char* User() const { return user_.c_str(); }

private:
    std::string user_;
};
