/*
 * Builds the per-method summary out of usage samples. summaryOf sizes one block for the usage
 * sample's three texts and then assigns. Assignment copies the texts and merges the values.
 * mergeNumericData keeps key 310 from the first sample that carries it. The summary's int keys are
 * the usage sample's without 2 and 4, and its anchor comes from the three texts alone.
 */
#include "agent/samples/profiler/ZEVMethodSummarySample.h"

#include "agent/anchors/ZEVMethodSummaryAnchor.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"

ZEV_TRACE_UNIT("ZEVCMSSA");

using namespace ZEVAnchorArg;

const unsigned ZEVMethodSummarySample::MethodSummarySampleIntKeys[] = {314, 304, 305, 306, 307, 308,
                                                                       309, 310, 315, 321, 322};
const int ZEVMethodSummarySample::NumMethodSummarySampleIntKeys = ZEVCountOf(MethodSummarySampleIntKeys);
const int ZEVMethodSummarySample::MethodSummarySampleStringKeys[] = {10, 11, 320};
const int ZEVMethodSummarySample::NumMethodSummarySampletStringKeys =
    ZEVCountOf(MethodSummarySampleStringKeys);

const ZEVSampleClass ZEVMethodSummarySample::Class = {
    37,
    1,
    MethodSummarySampleIntKeys,
    NumMethodSummarySampleIntKeys,
    MethodSummarySampleStringKeys,
    NumMethodSummarySampletStringKeys,
    MethodSummarySampleStringKeys,
    NumMethodSummarySampletStringKeys,
    ZEVBuildAnchor<ZEVMethodSummaryAnchor, Text<10>, Text<11>, Text<320>>,
    create,
    {MethodSummarySampleIntKeys, NumMethodSummarySampleIntKeys}};

ZEVMethodSummarySample* ZEVMethodSummarySample::summaryOf(const ZEVMethodUsageSample& usage) {
    // Each stored text needs its length plus one byte for its end, and a key with no stored text
    // adds nothing: class "A", method "run" and signature "()V" need 2 + 4 + 4 = 10 bytes.
    std::size_t textRoom = 0;
    for (int key : MethodSummarySampleStringKeys) {
        std::string_view text;
        if (usage.storedStringData(key, text)) textRoom += text.size() + 1;
    }
    auto* summary = static_cast<ZEVMethodSummarySample*>(createWithTextRoom(textRoom));
    if (summary != nullptr) *summary = usage;
    return summary;
}

ZEVMethodSummarySample& ZEVMethodSummarySample::operator=(const ZEVMethodUsageSample& usage) {
    for (int key : MethodSummarySampleStringKeys) saveStringData(key, usage.getStringData(key).data());
    mergeSampleData(&usage);
    return *this;
}

void ZEVMethodSummarySample::mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) {
    // A slot that already has a value means an earlier sample gave key 310, so a later sample
    // leaves it as it is; an empty or null slot goes to the base merge.
    if (key == 310 && slot != nullptr && slot->hasValue) return;
    ZEVSample::mergeNumericData(other, key, slot);
}
