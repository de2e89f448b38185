/*
 * Builds the start-trace request and turns an operator's workload word into its workload number.
 * The key table lists four unsigned numbers and six texts, the last marked unsent. The layout ties
 * the table to the request type, with a factory that makes an empty request. translateWorkloadType
 * matches the text against a small word table by case-insensitive prefix.
 */
#include "agent/protocol/ZEVStartTrace.h"

#include <strings.h>

#include <cstring>
#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVStartTrace::MaxEntriesKey, ZEVRequest::UInt32},
    {ZEVStartTrace::WorkloadTypeKey, ZEVRequest::UInt32},
    {ZEVStartTrace::MaxTimeKey, ZEVRequest::UInt32},
    {ZEVStartTrace::TraceLockAccessKey, ZEVRequest::UInt32},
    {ZEVStartTrace::TraceFileKey, ZEVRequest::Text},
    {ZEVStartTrace::ServerNameKey, ZEVRequest::Text},
    {ZEVStartTrace::ClassNamesKey, ZEVRequest::Text},
    {ZEVStartTrace::IPAddressesKey, ZEVRequest::Text},
    {ZEVStartTrace::UserIdsKey, ZEVRequest::Text},
    {ZEVStartTrace::ThirdTextKey, ZEVRequest::UnsentText},
};

ZEVRequest* create() { return new ZEVStartTrace(); }

// The words an operator may abbreviate, with the shortest abbreviation each accepts.
struct WorkloadWord {
    const char* word;
    std::size_t minimum;
    int value;
};

// Each word accepts one letter as its abbreviation, and no two words share a first letter, so any
// nonempty text matches at most one row.
const WorkloadWord WorkloadWords[] = {
    {"Servlet", 1, 1}, {"EJB", 1, 2}, {"User", 1, 3}, {"All", 1, 4}, {"Portlet", 1, 5},
};

}  // namespace

const ZEVRequest::Layout ZEVStartTrace::ClassLayout = {ZEVRequest::StartTrace, Keys, static_cast<int>(std::size(Keys)),
                                                       create};

ZEVStartTrace::ZEVStartTrace() : ZEVRequest(ClassLayout) {}

ZEVStartTrace::ZEVStartTrace(const char* traceFile, const char* serverName, const char* thirdText,
                             unsigned workloadType, const char* classNames, const char* ipAddresses,
                             const char* userIds, unsigned maxEntries, unsigned maxTime, unsigned traceLockAccess)
    : ZEVRequest(ClassLayout) {
    setText(TraceFileKey, traceFile);
    setText(ServerNameKey, serverName);
    setText(ThirdTextKey, thirdText);
    setMember(WorkloadTypeKey, workloadType);
    setText(ClassNamesKey, classNames);
    setText(IPAddressesKey, ipAddresses);
    setText(UserIdsKey, userIds);
    setMember(MaxEntriesKey, maxEntries);
    setMember(MaxTimeKey, maxTime);
    setMember(TraceLockAccessKey, traceLockAccess);
}

int ZEVStartTrace::translateWorkloadType(const char* text) {
    // A null text counts as length 0, which fails every row's minimum of 1, so strncasecmp is
    // never handed a null.
    std::size_t length = text ? std::strlen(text) : 0;
    int result = 0;
    // For "ej", length 2 lies between 1 and 3 and matches "EJ" ignoring case, so the result is 2.
    // "Servlets" is longer than "Servlet" and gives 0.
    for (const WorkloadWord& row : WorkloadWords)
        if (length >= row.minimum && length <= std::strlen(row.word) && strncasecmp(text, row.word, length) == 0)
            result = row.value;
    return result;
}
