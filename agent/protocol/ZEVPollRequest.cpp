#include "agent/protocol/ZEVPollRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVPollRequest::MaskKey, ZEVRequest::Int64},
    {ZEVPollRequest::ThreadIdKey, ZEVRequest::Int32},
    {6, ZEVRequest::Text},
    {7, ZEVRequest::Text},
    {8, ZEVRequest::Text},
    {9, ZEVRequest::Text},
    {ZEVPollRequest::ClassNameKey, ZEVRequest::Text},
    {ZEVPollRequest::MethodNameKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVPollRequest(); }

// Sample types (inclusive ranges) and their bit of the poll-type mask: the range shares the
// bit, or, in a stepped range, each type takes the next bit after the one before it.
struct PollBit {
    int first;
    int last;
    int bit;
    bool stepped;
};

const PollBit PollBits[] = {
    {1, 13, 0, true},    // server, container, ..., servlet, thread, method, contention, heap: bits 0 to 12
    {14, 14, 13, false},  // garbage collection
    {17, 17, 18, false},  // profiler error
    {18, 18, 19, false},  // profiler resource
    {31, 36, 20, false},  // workload analysis
    {39, 47, 20, false},
    {53, 54, 13, false},  // garbage-collection details
    {55, 55, 20, false},  // environment variables
    {56, 57, 22, false},  // class heap summary, workload heap usage
    {58, 58, 23, false},  // class heap detail
    {61, 61, 24, false},  // heap object reference
    {62, 62, 25, false},  // collector message
    {63, 63, 22, false},  // heap allocation by method
    {64, 66, 20, false},  // in-flight workload, CTG summary
    {67, 73, 26, true},  // cache .. thread pool: bits 26 to 32
    {74, 74, 34, false},  // workload management client
    {75, 75, 33, false},  // workload management server
    {76, 79, 20, false},  // lock analysis
};

}  // namespace

const ZEVRequest::Layout ZEVPollRequest::ClassLayout = {ZEVRequest::Poll, Keys, static_cast<int>(std::size(Keys)), create};

ZEVPollRequest::ZEVPollRequest() : ZEVRequest(ClassLayout) {}

ZEVPollRequest::ZEVPollRequest(long long mask, const char* text6, const char* text7, const char* text8,
                               const char* text9, const char* className, const char* methodName, int threadId)
    : ZEVRequest(ClassLayout) {
    setMember(MaskKey, mask);
    setText(6, text6);
    setText(7, text7);
    setText(8, text8);
    setText(9, text9);
    setText(ClassNameKey, className);
    setText(MethodNameKey, methodName);
    setMember(ThreadIdKey, threadId);
}

long long ZEVPollRequest::getPollType(int sampleType) {
    for (const PollBit& row : PollBits) {
        if (sampleType < row.first || sampleType > row.last) continue;
        return 1LL << (row.stepped ? row.bit + sampleType - row.first : row.bit);
    }
    return 0;
}
