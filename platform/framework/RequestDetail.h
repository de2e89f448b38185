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

    // Everything asked besides the predicates; vuaxo keeps a copy as it is.
    struct Settings {
        std::vector<std::string> subnodes;
        bool history = false;
        int interval = 0;
        int sampleType = 0;
        std::string situation;
        std::string destination;
    };

    RequestDetail() = default;

    // Character predicate (value type 452).
    RequestDetail& AddTextPredicate(const std::string& column, _IntfOper oper,
                                    const std::string& value);
    // Integer predicate (value type 496, a 32-bit host-order integer).
    RequestDetail& AddIntegerPredicate(const std::string& column, _IntfOper oper, int value);
    // Any predicate record as a requester may send it: a value type and value bytes of any
    // length (an integer shorter than 4 bytes, an unknown type).
    RequestDetail& AddPredicate(const std::string& column, _IntfOper oper, int valueType,
                                const std::string& bytes);
    // Predicate on the pseudo-column PARMA: the extended filter text; never applied to rows.
    RequestDetail& AddParma(const std::string& text);
    RequestDetail& AddSubnode(const std::string& name);
    RequestDetail& SetHistory(bool history);
    RequestDetail& SetInterval(int seconds);
    RequestDetail& SetSampleType(int sampleType);
    RequestDetail& SetSituation(const std::string& name);
    RequestDetail& SetDestinationNode(const std::string& name);

    const std::vector<Predicate>& Predicates() const { return predicates_; }
    const Settings& AllSettings() const { return settings_; }
    const std::vector<std::string>& Subnodes() const { return settings_.subnodes; }
    bool History() const { return settings_.history; }
    int Interval() const { return settings_.interval; }
    int SampleType() const { return settings_.sampleType; }
    const std::string& Situation() const { return settings_.situation; }
    const std::string& DestinationNode() const { return settings_.destination; }

private:
    std::vector<Predicate> predicates_;
    Settings settings_;
};
