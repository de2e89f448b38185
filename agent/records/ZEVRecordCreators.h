// Where a received record finds its class. The subsystems that own the request classes and
// the sample classes register one creator per request type and per sample type; the record
// decoder looks the type up here, so this folder never names the classes above it.
//
// A creator makes a new, empty record of the registered type (the caller owns it), or
// answers null. Registration normally happens once at start-up; lookups may come from any
// thread.
#pragma once

class ZEVBuffer;
class ZEVTransportableData;

class ZEVRecordCreators {
public:
    typedef ZEVTransportableData* (*Creator)(unsigned long kind);

    // Each returns the creator that was registered before; a null creator removes the entry.
    static Creator registerRequestCreator(unsigned long requestType, Creator creator);
    static Creator registerSampleCreator(unsigned long sampleType, Creator creator);

    // A new empty record of the type, or null when no class is registered for it.
    static ZEVTransportableData* createRequest(unsigned long requestType);
    static ZEVTransportableData* createSample(unsigned long sampleType);

    // The decoder's steps after the record header's encoding and data type: each reads the
    // 4-byte request or sample type and answers a new record of that type or null. Nothing
    // after the type is read. An unknown request type is traced.
    static ZEVTransportableData* buildRequest(ZEVBuffer& buffer);
    static ZEVTransportableData* buildSample(ZEVBuffer& buffer);
};
