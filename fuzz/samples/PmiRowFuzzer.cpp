// Arbitrary PMI text rows into the sample factory. The first byte picks the sample class;
// the rest is the row. A stand-in class with a keyword table of every value type takes the
// row, so each line reaches the numeric, statistic and string paths; a derivation and a
// merge then run over what was stored.
#include "agent/records/ZEVKeyPlacementArray.h"
#include "agent/records/ZEVSample.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

const unsigned Keys[] = {1, 17, 5, 129, 372, 305, 314, 310, 311, 133, 373, 35, 36, 1175};
ZEVKeyPlacementArray Placement(Keys, sizeof(Keys) / sizeof(Keys[0]));
const ZEVSample::_EPMKeywordTable Keywords[] = {
    {"a", 1},   {"summary", 17}, {"s", 5},   {"c", 129}, {"c0", 372}, {"p", 305}, {"z", 314},
    {"z3", 310}, {"p2", 311},    {"st", 133}, {"st6", 373}, {"mx", 35}, {"mn", 36}, {"p0", 1175},
    {nullptr, 0}};

class RowSample : public ZEVSample {
public:
    explicit RowSample(int interval) : ZEVSample(sizeof(Keys) / sizeof(Keys[0]), Keys), intervalKind(interval) {}
    RowSample(const RowSample& other) : ZEVSample(other), intervalKind(other.intervalKind), text(other.text) {}
    const int* getKeyPlacementArray() const override { return Placement.get(); }
    _SampleType getSampleType() const override { return TransactionSampleType; }
    int isIntervalSample() const override { return intervalKind; }
    const _EPMKeywordTable* getEPMKeywordTable() const override { return Keywords; }
    ZEVTransportableData* clone() const override { return new RowSample(*this); }
    int getNumStringKeys() const override { return 1; }
    void stringKeys(int* keys) const override { keys[0] = 5; }
    void saveStringData(int key, const char* value) override {
        if (key == 5) text = value;
    }
    RWCString getStringData(int key) const override { return key == 5 ? text : RWCString(); }

private:
    int intervalKind;
    RWCString text;
};

ZEVSample* snapshotRow() { return new RowSample(0); }
ZEVSample* intervalRow() { return new RowSample(1); }

const bool Registered = [] {
    ZEVSample::registerSampleClass(3, snapshotRow);
    ZEVSample::registerSampleClass(31, intervalRow);
    return true;
}();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Registered || size == 0) return 0;
    static const int Types[] = {3, 31, 998, 59, 60};
    const int type = Types[data[0] % 5];
    const std::string row(reinterpret_cast<const char*>(data + 1), size - 1);
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromSampleString(type, row.c_str()));
    std::unique_ptr<ZEVSample> previous(ZEVSample::buildFromSampleString(type, row.c_str()));
    if (!sample) return 0;
    // Of the same second, as two collections of one moment are: deltas, no rates.
    if (previous) previous->getTimeOfSample() = sample->getTimeOfSample();
    sample->calculateRates(previous.get());
    for (unsigned key : Keys) {
        (void)sample->getNumericData(static_cast<int>(key));
        (void)sample->getRate(static_cast<int>(key));
        (void)sample->getPercent(static_cast<int>(key));
        (void)sample->getNumericValueForStream(key);
    }
    if (previous) sample->mergeSampleData(previous.get());
    (void)ZEVSample::convertStringValueToInt(row.c_str(), data[0] % 7);
    double total = 0;
    double count = 0;
    ZEVSample::convertPerfLoadValue(row.c_str(), total, count);
    return 0;
}
