// Arbitrary PMI text into every class of the PMI sample family. The first byte picks the
// class; the rest is split at the first NUL into the row of a sample and the row of an
// earlier sample of the same class. The sample is cloned, builds its anchor and computes its
// rates against the earlier one; every key of the class is then read.
#include "agent/samples/pmi/ZEVPMISample.h"
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {
const bool Registered = ZEVPMISamples::registerClasses() == static_cast<int>(ZEVPMISamples::NumMembers);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!Registered || size == 0) return 0;
    const int type = ZEVPMISamples::Members[data[0] % ZEVPMISamples::NumMembers].sampleType;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t split = input.find('\0');
    const std::string row = input.substr(0, split);
    const std::string earlierRow = split == std::string::npos ? row : input.substr(split + 1);

    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromSampleString(type, row.c_str()));
    std::unique_ptr<ZEVSample> earlier(ZEVSample::buildFromSampleString(type, earlierRow.c_str()));
    if (!sample || !earlier) return 0;
    // Of the same second, as two collections of one moment are: deltas, no rates.
    earlier->getTimeOfSample() = sample->getTimeOfSample();
    std::unique_ptr<ZEVTransportableData> copy(sample->clone());
    std::unique_ptr<RWCollectable> anchor(sample->getResourceAnchor());
    sample->calculateRates(earlier.get());
    sample->calculateRates(earlier.get());
    (void)sample->getResourceName();

    const ZEVPMISampleClass& cls = static_cast<const ZEVPMISample&>(*sample).sampleClass();
    for (unsigned i = 0; i < cls.numIntKeys; ++i) {
        const int key = static_cast<int>(cls.intKeys[i]);
        (void)sample->getNumericData(key);
        (void)sample->getRate(key);
        (void)sample->getTotalCount(key);
        (void)sample->getTotalForStatinfo(key);
    }
    for (unsigned i = 0; i < cls.numStringKeys; ++i) (void)sample->getStringData(cls.stringKeys[i]);
    return 0;
}
