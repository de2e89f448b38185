// Derived values (deltas, rates, percentages, averages), their reset, and merging of
// samples of one resource.
#include "agent/records/ZEVSample.h"

#include "agent/records/ZEVSaturatingMath.h"
#include "agent/runtime/ZEVTrace.h"

#include <memory>

ZEV_TRACE_UNIT("ZEVCSAMP");

namespace {

bool isCounter(int valueType) {
    return valueType == ZEVSample::CounterValue || valueType == ZEVSample::CounterFromZeroValue;
}
bool isStatistic(int valueType) {
    return valueType == ZEVSample::StatisticValue || valueType == ZEVSample::StatisticValue2;
}

}  // namespace

// ---- derivation ---------------------------------------------------------------------------

void ZEVSample::calculateRates(const ZEVSample* previous) {
    ZEV_ENTRY("ZEVSample::calculateRates", ZEV_RESTRICTED);
    // Rates are derived once; resetRates clears the mark so they can be derived again.
    if (ratesCalculated) return;
    // Interval samples keep the interval they carry and derive from their own totals. Snapshots
    // measure against the previous sample, and their interval is the difference in seconds.
    const int snapshot = !isIntervalSample();
    if (snapshot && previous != nullptr && sampleTime.seconds() < previous->sampleTime.seconds()) {
        // The previous sample is later (the wall clock stepped back): there is no interval to
        // measure growth over, and a first sample's values (a counter from zero's whole total)
        // would read as growth. Nothing is derived.
        interval = 0;
        clearDerivedValues();
        ratesCalculated = 1;
        return;
    }
    if (snapshot) {
        // A previous sample of the same second gives interval 0: deltas and percents, no rate.
        interval = previous != nullptr
                       ? static_cast<unsigned>(sampleTime.seconds() - previous->sampleTime.seconds())
                       : 0;
    }
    if (keyList != nullptr && values != nullptr) {
        // Percent keys divide by their related key, which must be derived first: every
        // other key in a first pass, the percent keys in a second.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < keyCount; ++i) {
                const _KeyTable& entry = *getKeyTableEntry(keyList[i]);
                if ((entry.valueType == PercentValue) != (pass == 1)) continue;
                // Interval samples derive without a previous sample and with the interval flag
                // set, so their totals are the growth itself.
                deriveKey(keyList[i], values[i], entry, snapshot ? previous : nullptr, !snapshot);
            }
        }
    }
    ratesCalculated = 1;
}

void ZEVSample::clearDerivedValues() {
    if (keyList == nullptr || values == nullptr) return;
    for (int i = 0; i < keyCount; ++i) {
        // Relies on the value-type numbering: every derived type lies from CounterValue to
        // StatisticValue2.
        const int type = getKeyTableEntry(keyList[i])->valueType;
        // The derived-valid flag is one field in every derived layout.
        if (type >= CounterValue && type <= StatisticValue2) values[i].area.count.derivedValid = 0;
    }
}

void ZEVSample::deriveKey(unsigned key, _NumericValue& slot, const _KeyTable& entry,
                          const ZEVSample* previous, int intervalSample) {
    using namespace ZEVSaturating;
    const long long multiplier = getScaleFactorMultiplier(static_cast<unsigned>(entry.scaleIndex));
    const int k = static_cast<int>(key);

    if (isCounter(entry.valueType)) {
        _CountTypeArea& c = slot.area.count;
        c.derivedValid = 0;
        if (slot.hasValue != 1) return;
        // On a snapshot, a plain counter with no previous sample has no base (-1) and is left
        // underived. A counter from zero, or any counter of an interval sample, takes base 0, so
        // its whole total is its delta.
        long long before = (entry.valueType == CounterValue && !intervalSample) ? -1 : 0;
        if (previous != nullptr) before = previous->getTotalCount(k);
        if (before == -1) return;
        c.delta = subtract(c.total, before);
        // A delta below zero is stored as 0 and left marked underived.
        if (c.delta < 0) {  // the counter was reset or wrapped
            c.delta = 0;
            return;
        }
        c.derivedValid = 1;
        // Integer division truncates. Example: delta 300 over interval 60 gives 5 times the
        // multiplier. With interval 0 the rate field is not written.
        if (interval != 0) c.rate = multiply(c.delta, multiplier) / static_cast<long long>(interval);
        return;
    }

    if (entry.valueType == PercentValue) {
        _PercentTypeArea& p = slot.area.percent;
        p.derivedValid = 0;
        if (slot.hasValue != 1) return;
        // Percent keys take base 0 even on a snapshot without a previous sample.
        const long long before = previous != nullptr ? previous->getTotalCount(k) : 0;
        if (before == -1) return;
        p.delta = subtract(p.total, before);
        if (p.delta < 0) {
            p.delta = 0;
            return;
        }
        p.derivedValid = 1;
        // A related key with no value (-1) is no base, just as 0 is.
        const long long base = getNumericData(entry.relatedKey);
        // Example: delta 30 with a related value of 120 gives 30*multiplier/120.
        if (base != 0 && base != -1) p.percent = divide(multiply(p.delta, multiplier), base);
        return;
    }

    if (isStatistic(entry.valueType)) {
        _StatinfoTypeArea& s = slot.area.statinfo;
        s.derivedValid = 0;
        // A snapshot statistic needs a previous sample; an interval statistic averages its own
        // totals.
        if ((previous == nullptr && !intervalSample) || slot.hasValue != 1) return;
        const long long countBefore = previous != nullptr ? previous->getTotalNumSamplesForStatinfo(k) : 0;
        if (countBefore == -1) return;
        const long long countNow = fromDouble(s.count);
        const double totalBefore = previous != nullptr ? previous->getTotalForStatinfo(k) : 0.0;
        // An average needs both more items and no fall in total. Example: total 90 over count 10
        // against 30 over 4 gives 60*multiplier/6, which is 10 times the multiplier.
        if (countNow > countBefore && s.total >= totalBefore) {
            s.derivedValid = 1;
            const double items = static_cast<double>(subtract(countNow, countBefore));
            s.average = fromDouble((s.total - totalBefore) * static_cast<double>(multiplier) / items);
        } else {
            s.average = 0;
            // With no growth an interval sample still reports a valid average of 0, while a
            // snapshot reports none.
            s.derivedValid = intervalSample ? 1 : 0;
        }
    }
}

void ZEVSample::resetRates() {
    if (!ratesCalculated) return;
    // Only snapshot intervals are derived, so only they are cleared; an interval sample keeps its
    // own interval.
    if (!isIntervalSample()) interval = 0;
    clearDerivedValues();
    ratesCalculated = 0;
}

// ---- readers ------------------------------------------------------------------------------

long long ZEVSample::getRate(int key) const {
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr || !isCounter(getKeyTableEntry(static_cast<unsigned>(key))->valueType)) return 0;
    // Readers answer 0 for a key with no slot or of another type, and -1 when the key has not been
    // derived.
    return slot->area.count.derivedValid ? slot->area.count.rate : -1;
}

long long ZEVSample::getPercent(int key) const {
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr || getKeyTableEntry(static_cast<unsigned>(key))->valueType != PercentValue) return 0;
    return slot->area.percent.derivedValid ? slot->area.percent.percent : -1;
}

long long ZEVSample::getTotalCount(int key) const {
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    return slot == nullptr ? 0 : totalOf(*slot, static_cast<unsigned>(key));
}

double ZEVSample::getTotalForStatinfo(int key) const {
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr || !isStatistic(getKeyTableEntry(static_cast<unsigned>(key))->valueType)) return 0.0;
    // The value flag is tested here for any nonzero value, not only 1.
    return slot->hasValue ? slot->area.statinfo.total : -1.0;
}

long long ZEVSample::getTotalNumSamplesForStatinfo(int key) const {
    const _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr || !isStatistic(getKeyTableEntry(static_cast<unsigned>(key))->valueType)) return 0;
    return slot->hasValue ? ZEVSaturating::fromDouble(slot->area.statinfo.count) : -1;
}

// ---- storing and accumulating -------------------------------------------------------------

void ZEVSample::saveStatInfoData(int key, double total, double count) {
    _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    // Keys with no slot, or that are not statistics, are ignored; a stored statistic replaces the
    // old total and count.
    if (slot == nullptr || !isStatistic(getKeyTableEntry(static_cast<unsigned>(key))->valueType)) return;
    slot->area.statinfo.total = total;
    slot->area.statinfo.count = count;
    slot->hasValue = 1;
}

void ZEVSample::sumStatInfoData(int key, double total, double count) {
    _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr || !isStatistic(getKeyTableEntry(static_cast<unsigned>(key))->valueType)) return;
    // Adds to an existing total and count; the first value is stored as it is.
    if (slot->hasValue == 1) {
        slot->area.statinfo.total += total;
        slot->area.statinfo.count += count;
    } else {
        slot->area.statinfo.total = total;
        slot->area.statinfo.count = count;
        slot->hasValue = 1;
    }
}

void ZEVSample::sumNumericData(int key, long long value) {
    _NumericValue* slot = getNumericValueEntry(static_cast<unsigned>(key));
    if (slot == nullptr) return;
    const bool had = slot->hasValue == 1;
    switch (getKeyTableEntry(static_cast<unsigned>(key))->valueType) {
    case PlainValue:
        // A plain value is replaced, not added.
        slot->area.numeric.value = value;
        break;
    case CounterValue:
    case CounterFromZeroValue:
        slot->area.count.total = had ? ZEVSaturating::add(slot->area.count.total, value) : value;
        break;
    case PercentValue:
        slot->area.percent.total = had ? ZEVSaturating::add(slot->area.percent.total, value) : value;
        break;
    case MaximumValue:
        if (!had || value > slot->area.numeric.value) slot->area.numeric.value = value;
        break;
    case MinimumValue:
        if (!had || value < slot->area.numeric.value) slot->area.numeric.value = value;
        break;
    // Other value types, such as statistics and strings, are ignored and their value flag is left
    // as it was.
    default:
        return;
    }
    slot->hasValue = 1;
}

// ---- merging ------------------------------------------------------------------------------

void ZEVSample::mergeNumericData(const ZEVSample& other, int key, _NumericValue*) {
    const long long total = other.getTotalCount(key);
    const int type = getKeyTableEntry(static_cast<unsigned>(key))->valueType;
    if (type == StringValue) return;
    // Statistics merge their total and item count together; a count of -1 means the other sample
    // holds none, and nothing is merged.
    if (isStatistic(type)) {
        const long long count = other.getTotalNumSamplesForStatinfo(key);
        if (count != -1) sumStatInfoData(key, other.getTotalForStatinfo(key), static_cast<double>(count));
        return;
    }
    // Counters and percents add the other's total, maximum and minimum keys keep the extreme, and
    // plain keys take the other's value.
    if (total != -1) sumNumericData(key, total);
}

void ZEVSample::mergeSampleData(const ZEVSample* other) {
    ZEV_ENTRY("ZEVSample::mergeSampleData", ZEV_RESTRICTED);
    if (other == nullptr || keyList == nullptr || values == nullptr) return;
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_ALWAYS("ZEVSample::mergeSampleData current sample follows");
        dumpToLog();
        ZEV_TRACE_ALWAYS("ZEVSample::mergeSampleData merging sample follows");
        other->dumpToLog();
    }
    // Walks only this sample's own key list, so keys that only the other sample has are not
    // merged.
    for (int i = 0; i < keyCount; ++i) mergeNumericData(*other, static_cast<int>(keyList[i]), &values[i]);

    const int count = getNumStringKeys();
    if (count > 0) {
        // The buffer is sized from getNumStringKeys for stringKeys to fill.
        std::unique_ptr<int[]> keys(new int[static_cast<std::size_t>(count)]);
        stringKeys(keys.get());
        for (int i = 0; i < count; ++i) {
            // A text this sample already holds is kept; only texts it lacks are taken from the
            // other sample.
            if (!getStringData(keys[i]).isNull()) continue;
            const RWCString theirs = other->getStringData(keys[i]);
            if (theirs.isNull()) continue;
            saveStringData(keys[i], theirs.data());
            ZEV_TRACE_DETAIL("Merging string data %s for key %i for sample type %i", theirs.data(),
                             keys[i], static_cast<int>(getSampleType()));
        }
    }
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_ALWAYS("ZEVSample::mergeSampleData resulting merged sample follows");
        dumpToLog();
    }
}

void ZEVSample::mergeIntoHistoricalSample(const ZEVSample* other) {
    if (other == nullptr) return;
    // The merged sample takes the other's time, and the intervals add up: 60 plus 60 gives 120.
    sampleTime = other->sampleTime;
    interval += other->interval;
    mergeSampleData(other);
}
