// A server double for table tests: any server class, made to record what the sample road
// asks of it. Each getSamples call reaches a server as an optional fresh sample
// (takeSampleFromEPM or getOnDemandProfilerSamples) and then returnSamples; the recorder
// keeps one GetSamplesCall per returnSamples: the query's sample type and resource name,
// the kind (0 current, 1 historical) and the new-sample flag, read as 0 when a fresh sample
// was asked for first and 1 when not. That reading holds on a running server that keeps
// history of the type, runs no background collection of it and whose MinimumSamplingInterval
// is 0 (else it answers a repeated query from its cache), where only the flag decides.
// Nested queries of a row reach returnSamples too: tell them by their sample type.
//
// Used on one thread at a time, as the road does; no locking of its own.
#pragma once

#include "agent/anchors/ZEVResourceAnchor.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

struct GetSamplesCall {
    int sampleType;
    std::string anchor;  // the query's resource name
    int kind;            // 0 current, 1 historical
    int newSample;       // 0 a fresh sample was asked for, 1 stored samples only

    bool operator==(const GetSamplesCall& other) const {
        return std::tie(sampleType, anchor, kind, newSample) ==
               std::tie(other.sampleType, other.anchor, other.kind, other.newSample);
    }
    friend std::ostream& operator<<(std::ostream& out, const GetSamplesCall& call) {
        return out << "{type " << call.sampleType << ", \"" << call.anchor << "\", kind "
                   << call.kind << ", new " << call.newSample << "}";
    }
};

template <class Server>
class RoadRecorder : public Server {
public:
    using Server::Server;

    unsigned takeSampleFromEPM(const ZEVResourceAnchor* query) override {
        freshAsked = true;
        return Server::takeSampleFromEPM(query);
    }
    unsigned getOnDemandProfilerSamples(const ZEVResourceAnchor* query) override {
        freshAsked = true;
        return Server::getOnDemandProfilerSamples(query);
    }
    unsigned returnSamples(ZEVSampleCallback callback, ZEVSampleCallbackParms* parms,
                           const ZEVResourceAnchor* query,
                           ZEVResourceAnchor::_SaveSampleType type) override {
        calls.push_back({query ? static_cast<int>(query->getSampleType()) : -1,
                         query ? query->getResourceName() : "",
                         type == ZEVResourceAnchor::HistoricalSample ? 1 : 0, freshAsked ? 0 : 1});
        freshAsked = false;
        return Server::returnSamples(callback, parms, query, type);
    }
    using Server::returnSamples;

    // The calls of one sample type, in order.
    std::vector<GetSamplesCall> callsOfType(int sampleType) const {
        std::vector<GetSamplesCall> found;
        for (const GetSamplesCall& call : calls)
            if (call.sampleType == sampleType) found.push_back(call);
        return found;
    }

    std::vector<GetSamplesCall> calls;
    bool freshAsked = false;
};
