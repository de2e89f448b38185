/*
 * Implements the test sample: both constructors, including the copy that clone makes, raise the
 * Live count and the destructor lowers it, so a test can spot a sample that was leaked or freed
 * twice. The rate overrides record their effect before handing on to the base, which keeps its own
 * bookkeeping, while the merges only append the other sample's id.
 */
#include "AnchorTestSample.h"

std::atomic<int> AnchorTestSample::Live{0};

AnchorTestSample::AnchorTestSample(int sampleType, bool isInterval, int sampleId, long long response)
    : id(sampleId), type(sampleType), interval(isInterval), responseTime(response) {
    ++Live;
}

AnchorTestSample::AnchorTestSample(const AnchorTestSample& other)
    : ZEVSample(other),
      id(other.id),
      type(other.type),
      interval(other.interval),
      responseTime(other.responseTime),
      rateComputations(other.rateComputations),
      previousIdAtRates(other.previousIdAtRates),
      resets(other.resets),
      merged(other.merged),
      accumulated(other.accumulated) {
    ++Live;
}

AnchorTestSample::~AnchorTestSample() { --Live; }

ZEVTransportableData* AnchorTestSample::clone() const { return new AnchorTestSample(*this); }

ZEVSample::_SampleType AnchorTestSample::getSampleType() const { return static_cast<_SampleType>(type); }

int AnchorTestSample::isIntervalSample() const { return interval ? 1 : 0; }

void AnchorTestSample::calculateRates(const ZEVSample* previous) {
    // Counts only a computation that finds rates not yet calculated, checked before the base call;
    // previousIdAtRates becomes -1 for a null previous sample.
    if (!wereRatesCalculated()) {
        ++rateComputations;
        previousIdAtRates = previous != nullptr ? idOf(previous) : -1;
    }
    ZEVSample::calculateRates(previous);
}

void AnchorTestSample::resetRates() {
    // A reset counts only when there were calculated rates to reset.
    if (wereRatesCalculated()) ++resets;
    ZEVSample::resetRates();
}

void AnchorTestSample::mergeSampleData(const ZEVSample* other) { merged.push_back(idOf(other)); }

void AnchorTestSample::mergeIntoHistoricalSample(const ZEVSample* other) { accumulated.push_back(idOf(other)); }

long long AnchorTestSample::getNumericData(int key) const {
    // Only key 812 is answered here; every other key goes to the base.
    return key == 812 ? responseTime : ZEVSample::getNumericData(key);
}

int AnchorTestSample::idOf(const ZEVSample* sample) {
    // A null pointer or a sample of another class yields -3, apart from -1 (none) and -2 (never
    // computed).
    const AnchorTestSample* test = dynamic_cast<const AnchorTestSample*>(sample);
    return test != nullptr ? test->id : -3;
}
