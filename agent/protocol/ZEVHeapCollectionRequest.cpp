/*
 * Builds the heap-collection request. Its key table lists a 32-bit level and a text of classes,
 * and ClassLayout joins them to the request type and a default factory.
 */
#include "agent/protocol/ZEVHeapCollectionRequest.h"

#include <iterator>

namespace {

const ZEVRequest::KeySpec Keys[] = {
    {ZEVHeapCollectionRequest::LevelKey, ZEVRequest::Int32},
    {ZEVHeapCollectionRequest::ClassesKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVHeapCollectionRequest(); }

}  // namespace

const ZEVRequest::Layout ZEVHeapCollectionRequest::ClassLayout = {ZEVRequest::HeapCollection, Keys, static_cast<int>(std::size(Keys)), create};

ZEVHeapCollectionRequest::ZEVHeapCollectionRequest() : ZEVRequest(ClassLayout) {}

// The classes text goes in first, then the level as its enum's int value, so Medium is stored as 3
// and NoLevel as 0.
ZEVHeapCollectionRequest::ZEVHeapCollectionRequest(const char* classes, _HeapCollectionLevel level) : ZEVRequest(ClassLayout) {
    setText(ClassesKey, classes);
    setMember(LevelKey, level);
}
