#include "agent/protocol/ZEVRequest.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVRecordCreators.h"
#include "agent/runtime/ZEVTrace.h"

#include <cstdint>

ZEV_TRACE_UNIT("ZEVCREQ");

std::atomic<unsigned> ZEVRequest::NextCorrelatorId{1};

namespace {

const ZEVRequest::Layout BaseLayout = {ZEVRequest::Undefined, nullptr, 0, nullptr};

bool isText(ZEVRequest::_KeyWidth width) {
    return width == ZEVRequest::Text || width == ZEVRequest::UnsentText;
}

// What a member of the width keeps of a value: the low 32 bits where it is 32 bits wide,
// read back widened with or without sign.
long long narrowed(ZEVRequest::_KeyWidth width, long long value) {
    switch (width) {
    case ZEVRequest::Int32:
    case ZEVRequest::OkFlag:
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    case ZEVRequest::UInt32:
        return static_cast<std::uint32_t>(value);
    case ZEVRequest::Int64:
        return value;
    default:
        return 0;
    }
}

}  // namespace

unsigned ZEVRequest::takeCorrelatorId() {
    unsigned id = NextCorrelatorId.fetch_add(1, std::memory_order_relaxed);
    // An id of 0 would not be sent, and the answer could never be matched.
    while (id == 0) id = NextCorrelatorId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

ZEVRequest::ZEVRequest(int timeoutValue)
    : layout(&BaseLayout), correlatorId(takeCorrelatorId()), timeout(timeoutValue) {
    ZEV_ENTRY("ZEVRequest::ZEVRequest", ZEV_MINOR);
}

ZEVRequest::ZEVRequest(const Layout& classLayout)
    : layout(&classLayout),
      correlatorId(takeCorrelatorId()),
      timeout(0),
      numbers(static_cast<std::size_t>(classLayout.keyCount), 0),
      texts(static_cast<std::size_t>(classLayout.keyCount)) {
    ZEV_ENTRY("ZEVRequest::ZEVRequest", ZEV_MINOR);
}

ZEVRequest::ZEVRequest(const ZEVRequest& other)
    : ZEVTransportableData(other), layout(other.layout), correlatorId(takeCorrelatorId()), timeout(0) {
    ZEV_ENTRY("ZEVRequest::ZEVRequest", ZEV_MINOR);
    *this = other;
}

ZEVRequest& ZEVRequest::operator=(const ZEVRequest& other) {
    ZEV_ENTRY("ZEVRequest::operator=", ZEV_MINOR);
    if (this == &other) return *this;
    ZEVTransportableData::operator=(other);
    correlatorId = other.correlatorId;
    timeout = other.timeout;
    if (layout == other.layout) {
        numbers = other.numbers;
        texts = other.texts;
    } else {
        ZEV_TRACE_ERROR("Request of type %i not assigned from one of type %i", static_cast<int>(layout->type),
                        static_cast<int>(other.layout->type));
    }
    return *this;
}

ZEVRequest::~ZEVRequest() { ZEV_ENTRY("ZEVRequest::~ZEVRequest", ZEV_MINOR); }

int ZEVRequest::find(int key) const {
    for (int i = 0; i < layout->keyCount; ++i)
        if (layout->keys[i].key == key) return i;
    return -1;
}

int ZEVRequest::getNumNumericKeys() const {
    int count = 1;
    for (int i = 0; i < layout->keyCount; ++i)
        if (!isText(layout->keys[i].width)) ++count;
    return count;
}

int ZEVRequest::getNumStringKeys() const {
    int count = 0;
    for (int i = 0; i < layout->keyCount; ++i)
        if (layout->keys[i].width == Text) ++count;
    return count;
}

void ZEVRequest::numericKeys(int* keys) const {
    *keys++ = CorrelatorIdKey;
    for (int i = 0; i < layout->keyCount; ++i)
        if (!isText(layout->keys[i].width)) *keys++ = layout->keys[i].key;
}

void ZEVRequest::stringKeys(int* keys) const {
    for (int i = 0; i < layout->keyCount; ++i)
        if (layout->keys[i].width == Text) *keys++ = layout->keys[i].key;
}

void ZEVRequest::streamID(ZEVBuffer& buffer) const {
    ZEV_ENTRY("ZEVRequest::streamID", ZEV_MINOR);
    ZEVTransportableData::streamID(buffer);
    buffer.streamInt(static_cast<unsigned long>(static_cast<std::uint32_t>(getRequestType())));
}

void ZEVRequest::saveNumericData(int key, long long value) {
    int row = find(key);
    if (row >= 0 && !isText(layout->keys[row].width)) {
        _KeyWidth width = layout->keys[row].width;
        // The flag travels as 2 (OK) or 1 (not OK): one less is the flag itself.
        if (width == OkFlag) value -= 1;
        long long kept = narrowed(width, value);
        // A member holding 0 is not sent, so a value the member would hold as 0 says what a
        // missing key says: the member keeps the value the class gave it. Otherwise the record
        // would encode without the key and decode again to that other value.
        if (kept == 0 && width != OkFlag) return;
        numbers[static_cast<std::size_t>(row)] = kept;
    } else if (key == CorrelatorIdKey) {
        // 0 is no id: the one taken when the record was built stays.
        if (static_cast<unsigned>(value) != 0) correlatorId = static_cast<unsigned>(value);
    } else if (key == TimeoutKey) {
        timeout = static_cast<int>(static_cast<std::uint32_t>(value));
    }
}

long long ZEVRequest::getNumericData(int key) const {
    int row = find(key);
    if (row >= 0 && !isText(layout->keys[row].width)) {
        long long value = numbers[static_cast<std::size_t>(row)];
        return layout->keys[row].width == OkFlag ? (value != 0 ? 2 : 1) : value;
    }
    if (key == CorrelatorIdKey) return correlatorId;
    if (key == TimeoutKey) return timeout;
    return 0;
}

void ZEVRequest::saveStringData(int key, const char* value) { setText(key, value); }

RWCString ZEVRequest::getStringData(int key) const { return text(key); }

void ZEVRequest::setMember(int key, long long value) {
    int row = find(key);
    if (row >= 0 && !isText(layout->keys[row].width))
        numbers[static_cast<std::size_t>(row)] = narrowed(layout->keys[row].width, value);
}

long long ZEVRequest::member(int key) const {
    int row = find(key);
    return row >= 0 && !isText(layout->keys[row].width) ? numbers[static_cast<std::size_t>(row)] : 0;
}

void ZEVRequest::setText(int key, const char* value) {
    int row = find(key);
    if (row >= 0 && isText(layout->keys[row].width)) texts[static_cast<std::size_t>(row)] = value ? value : "";
}

const RWCString& ZEVRequest::text(int key) const {
    static const RWCString Empty;
    int row = find(key);
    return row >= 0 && isText(layout->keys[row].width) ? texts[static_cast<std::size_t>(row)] : Empty;
}

ZEVTransportableData* ZEVRequest::clone() const {
    ZEV_ENTRY("ZEVRequest::clone", ZEV_PUBLIC);
    ZEVRequest* copy = layout->create ? layout->create() : new ZEVRequest(0);
    if (copy) *copy = *this;
    ZEV_RETURN(copy);
}

ZEVRequest* ZEVRequest::buildFromBuffer(ZEVBuffer& buffer) {
    // Only request classes are registered for request types.
    return static_cast<ZEVRequest*>(ZEVRecordCreators::buildRequest(buffer));
}
