// Where a received request finds its class. The subsystem that owns the request classes
// registers one creator per request type; the record decoder looks the type up here, so this
// folder never names the classes above it. Samples find theirs through the sample factory
// (ZEVSample::registerSampleClass).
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

    // Returns the creator that was registered before; a null creator removes the entry.
    static Creator registerRequestCreator(unsigned long requestType, Creator creator);

    // A new empty record of the type, or null when no class is registered for it.
    static ZEVTransportableData* createRequest(unsigned long requestType);

    // The decoder's step after the record header's encoding and data type: reads the 4-byte
    // request type and answers a new record of that type or null. Nothing after the type is
    // read. An unknown request type is traced.
    static ZEVTransportableData* buildRequest(ZEVBuffer& buffer);
};
