// Arbitrary bytes as a table request's filter: a run of predicate records (any column of a
// small set, any operator, value type, length and bytes) read by extractFilterInfo into a
// filter table with a trace entry and an extended-filter place, and the whole input as the
// text of a PARMA predicate read by the same reading, createExtendedFilterFromParmA. Any
// filter made is ordered once with two sorted samples; a text that makes none is named as
// passed over.
#include "agent/core/ZEVAgent.h"
#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVSample.h"
#include "agent/runtime/ZEVAgentFrameworkComponentTraceEntry.h"
#include "platform/framework/GIR6_FILTERINFO.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

const char* const Columns[] = {"PARMA", "parma", "ORIGINNODE", "SERVER_NAM", "server_nam", "SUMMARY", "OTHER", ""};
const int ValueTypes[] = {GIR6_TYPE_CHAR, GIR6_TYPE_VARCHAR, GIR6_TYPE_INTEGER, 0, -1, 497};

const ZEVAgent::_KeywordTable Keywords[] = {
    {"mem_free", 12, 0}, {"rate", 240, 1}, {"percent", 305, 2}, {"odd", 1399, 7}, {nullptr, 0, 0}};

class FilterOnly : public vuaxo {
public:
    explicit FilterOnly(RequestDetail& detail) : vuaxo(&detail, nullptr, nullptr) {}
    void TakeSample() override {}
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool more() const { return at < size; }
    unsigned byte() { return at < size ? data[at++] : 0u; }
    std::string bytes(size_t count) {
        size_t n = count < size - at ? count : size - at;
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return text;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The trace switch dumps predicates: into memory, not onto the fuzzer's output.
    TAV6_CaptureStart();
    Reader in(data, size);
    RequestDetail detail;
    int traceSwitch = static_cast<int>(in.byte() & 1);
    while (in.more()) {
        const char* column = Columns[in.byte() % (sizeof Columns / sizeof Columns[0])];
        _IntfOper oper = static_cast<_IntfOper>(in.byte() % 6);
        int valueType = ValueTypes[in.byte() % (sizeof ValueTypes / sizeof ValueTypes[0])];
        detail.AddPredicate(column, oper, valueType, in.bytes(in.byte()));
    }
    FilterOnly request(detail);
    RWCString originNode, serverName, summary;
    const ZEVAgent::_FilterTableDef filters[] = {
        {&originNode, "ORIGINNODE"}, {&serverName, "SERVER_NAM"}, {&summary, "SUMMARY"}, {nullptr, "OTHER"}};
    ZEVAgentFrameworkComponentTraceEntry entry("FUZZ");
    ZEVAgent::ExtendedFilter* extended = nullptr;
    ZEVAgent::extractFilterInfo(request, filters, 4, traceSwitch, &entry, Keywords, &extended);
    delete extended;

    GIR6_FILTERINFO parma{"PARMA", INTF_EQ, GIR6_TYPE_CHAR, static_cast<int>(size),
                          reinterpret_cast<const char*>(data)};
    RWCString passedOver;
    std::unique_ptr<ZEVAgent::ExtendedFilter> filter(
        ZEVAgent::createExtendedFilterFromParmA(&parma, Keywords, &passedOver));
    if (!filter && passedOver.isNull()) __builtin_trap();
    if (filter) {
        ZEVSample empty;
        ZEVAgent::SortedSample first(static_cast<const ZEVSample*>(empty.clone()), nullptr, filter.get());
        ZEVAgent::SortedSample second(static_cast<const ZEVSample*>(empty.clone()), nullptr, filter.get());
        if (first.compareTo(&second) != 0) __builtin_trap();
    }
    TAV6_CaptureStop();
    return 0;
}
