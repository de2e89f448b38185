/*
 * Describes thread sample type 10: eighteen numeric keys, three string keys and a thread anchor.
 * The anchor is built from keys 4 and 2, which the header names as process id and thread id.
 */
#include "agent/samples/profiler/ZEVCThreadSample.h"

#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/runtime/ZEVTrace.h"

ZEV_TRACE_UNIT("ZEVCTHSA");

using namespace ZEVAnchorArg;

// Keys 2 and 4, the two the anchor reads, lead the list. The same array also becomes the last
// member of Class.
const unsigned ZEVCThreadSample::ThreadSampleIntKeys[] = {2,   4,   316, 304, 305, 306, 307, 340, 309,
                                                          308, 341, 342, 310, 315, 314, 311, 312, 313};
const int ZEVCThreadSample::NumThreadSampleIntKeys = ZEVCountOf(ThreadSampleIntKeys);
const int ZEVCThreadSample::ThreadSampleStringKeys[] = {301, 302, 303};
const int ZEVCThreadSample::NumThreadSampleStringKeys = ZEVCountOf(ThreadSampleStringKeys);

// The three string keys fill both string slots in the same order, since no separate member order
// is given.
const ZEVSampleClass ZEVCThreadSample::Class = {ZEVSample::ThreadSampleType,
                                                1,
                                                ThreadSampleIntKeys,
                                                NumThreadSampleIntKeys,
                                                ThreadSampleStringKeys,
                                                NumThreadSampleStringKeys,
                                                ThreadSampleStringKeys,
                                                NumThreadSampleStringKeys,
                                                ZEVBuildAnchor<ZEVThreadAnchor, Unsigned<4>, Unsigned<2>>,
                                                create,
                                                {ThreadSampleIntKeys, NumThreadSampleIntKeys}};
