// What an anchor hands its samples to: the agent core's sample callback, with the
// record the table agent passed in and the owning server. Anchors only pass both on,
// so they stay opaque here; the agent core defines the record (and names it
// ZEVAgent::_sampleCallbackParms) and the application-server model defines the server.
#pragma once

struct ZEVSampleCallbackParms;
class ZEVApplicationServerBase;

// Turns one borrowed sample (a const ZEVSample*) into a row; the anchors ignore the result.
typedef unsigned (*ZEVSampleCallback)(ZEVSampleCallbackParms* parms, const void* sample,
                                      const ZEVApplicationServerBase* server);
