#pragma once
#include <string>
#include <vector>

#include "platform/framework/IntfOper.h"

// What a requester asks of one table: its predicates, the subnodes it is for, whether it asks
// for history, its interval, sample type and situation. The framework builds it; vuaxo copies
// it at construction, so it need not outlive the request. Tables pass it through unread.
class RequestDetail {
public:
    struct Predicate {
        std::string column;  // as the requester spelled it
        _IntfOper oper;
        int valueType;       // 452/460 character, 496 integer
        std::string bytes;   // character bytes, or the 4 bytes of a host-order int32
    };

    RequestDetail() = default;

    // Character predicate (value type 452).
    RequestDetail& AddTextPredicate(const std::string& column, _IntfOper oper,
                                    const std::string& value);
    // Integer predicate (value type 496, a 32-bit host-order integer).
    RequestDetail& AddIntegerPredicate(const std::string& column, _IntfOper oper, int value);
    // Predicate on the pseudo-column PARMA: the extended filter text; never applied to rows.
    RequestDetail& AddParma(const std::string& text);
    RequestDetail& AddSubnode(const std::string& name);
    RequestDetail& SetHistory(bool history);
    RequestDetail& SetInterval(int seconds);
    RequestDetail& SetSampleType(int sampleType);
    RequestDetail& SetSituation(const std::string& name);
    RequestDetail& SetDestinationNode(const std::string& name);

    const std::vector<Predicate>& Predicates() const { return predicates_; }
    const std::vector<std::string>& Subnodes() const { return subnodes_; }
    bool History() const { return history_; }
    int Interval() const { return interval_; }
    int SampleType() const { return sampleType_; }
    const std::string& Situation() const { return situation_; }
    const std::string& DestinationNode() const { return destination_; }

private:
    std::vector<Predicate> predicates_;
    std::vector<std::string> subnodes_;
    bool history_ = false;
    int interval_ = 0;
    int sampleType_ = 0;
    std::string situation_;
    std::string destination_;
};
