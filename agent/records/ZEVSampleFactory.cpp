// Building samples by type number: from a received record, or from a PMI text row of
// keyword=value lines, with the value conversions the rows need.
#include "agent/records/ZEVSample.h"

#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVEndSample.h"
#include "agent/records/ZEVSaturatingMath.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/runtime/ZEVPortable.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/rw/RWCTokenizer.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

ZEV_TRACE_UNIT("ZEVCSAMP");

const char ZEVSample::PairDelim[] = "\n";
const char ZEVSample::KeywordDelim[] = "=";
const char ZEVSample::DecimalDelim[] = ".";
const char ZEVSample::LoadDelim[] = "/";

namespace {

// Sample types run below 1000; the table of creators is indexed by type.
constexpr int CreatorTableSize = 1000;
// Static storage starts every entry null, so a type nobody registered has no creator.
std::atomic<ZEVSample::SampleCreator> Creators[CreatorTableSize];
// The creators that keep room for a record's texts, where a class has one.
std::atomic<ZEVSample::SampleBlockCreator> BlockCreators[CreatorTableSize];

// The two built-in creators; builtInCreator answers them before the tables are read, and
// registration refuses their types.
ZEVSample* createEndSample() { return new ZEVEndSample(); }
ZEVSample* createAbbreviationSample() { return new ZEVStringAbbreviationSample(); }

// The classes of this folder need no registration.
ZEVSample::SampleCreator builtInCreator(int type) {
    switch (type) {
    case ZEVSample::EndSampleType:
        return createEndSample;
    case ZEVSample::StringAbbreviationSampleType:
        return createAbbreviationSample;
    default:
        return nullptr;
    }
}

}  // namespace

int ZEVSample::registerSampleClass(int type, SampleCreator creator) {
    ZEV_ENTRY("ZEVSample::registerSampleClass", ZEV_RESTRICTED);
    // Refused types are those outside the table, those with no class, and the built-in ones; each
    // refusal traces an error and answers 0 without touching the tables.
    if (type < 0 || type >= CreatorTableSize || !sampleTypeHasClass(type) || builtInCreator(type) != nullptr) {
        ZEV_TRACE_ERROR("No sample class can be registered for sample type %i", type);
        ZEV_RETURN(0);
    }
    // The block creator is cleared before the creator is stored, so registering again with only a
    // creator drops any earlier block creator. The release stores pair with the acquire loads in
    // buildFromType and buildFromBuffer.
    BlockCreators[type].store(nullptr, std::memory_order_release);
    Creators[type].store(creator, std::memory_order_release);
    ZEV_RETURN(1);
}

int ZEVSample::registerSampleClass(int type, const SampleCreators& creators) {
    // The block creator is stored only once the plain creator is in. Until then a reader sees a
    // null block creator and falls back to buildFromType.
    if (!registerSampleClass(type, creators.create)) return 0;
    BlockCreators[type].store(creators.createWithTextRoom, std::memory_order_release);
    return 1;
}

ZEVSample* ZEVSample::buildFromType(int type) {
    ZEV_ENTRY("ZEVSample::buildFromType", ZEV_RESTRICTED);
    // Out-of-range types answer null without any trace.
    if (type < 0 || type >= CreatorTableSize) ZEV_RETURN(static_cast<ZEVSample*>(nullptr));
    SampleCreator creator = builtInCreator(type);
    if (creator == nullptr) creator = Creators[type].load(std::memory_order_acquire);
    if (creator == nullptr) {
        // Types that have no class are expected to have no creator, so only a missing registration
        // for a class type is traced.
        if (sampleTypeHasClass(type)) {
            ZEV_TRACE_DETAIL("No sample class registered for sample type %i", type);
        }
        ZEV_RETURN(static_cast<ZEVSample*>(nullptr));
    }
    ZEVSample* sample = creator();
    // The class's own type is cached in the sampleType field.
    if (sample != nullptr) sample->sampleType = static_cast<int>(sample->getSampleType());
    ZEV_RETURN(sample);
}

ZEVSample* ZEVSample::buildFromBuffer(ZEVBuffer& buffer) {
    const unsigned long type = ZEVEntryTraceQuiet() ? buffer.takeInt() : buffer.getNextIntField();
    // The type is compared as unsigned, so any value at or above 1000 is rejected, including one
    // that would be negative as an int; a buffer that ran out is rejected too.
    if (buffer.overrun() || type >= static_cast<unsigned long>(CreatorTableSize)) return nullptr;
    // A class that keeps its texts in its own block gets room for the record's texts, so that
    // decoding the record allocates once.
    const SampleBlockCreator inBlock = BlockCreators[type].load(std::memory_order_acquire);
    // While function entries are traced, the factory's own road shows in the trace.
    if (inBlock == nullptr || !ZEVEntryTraceQuiet())
        return buildFromType(static_cast<int>(type));
    // The block creator gets the byte count of the record's texts, as scanFields reports it.
    ZEVSample* sample = inBlock(buffer.scanFields().textBytes);
    if (sample != nullptr) sample->sampleType = static_cast<int>(sample->getSampleType());
    return sample;
}

ZEVSample* ZEVSample::buildFromSampleString(int type, const char* text, std::size_t* textBytesCut) {
    ZEVSample* sample = buildFromType(type);
    if (sample != nullptr) {
        const std::size_t cut = sample->buildFromSampleString(text);
        // The cut bytes are added to the caller's running total, so one counter can gather the
        // cuts of many rows; a type with no creator leaves the total unchanged.
        if (textBytesCut != nullptr) *textBytesCut += cut;
    }
    return sample;
}

std::size_t ZEVSample::buildFromSampleString(const char* text) {
    // The time is reset to a default ZEVTime before the row is parsed, because rows carry no time
    // of their own.
    sampleTime = ZEVTime();
    return buildFromDataString(text);
}

// Answers how many text bytes keptText cut from string values; a null text answers 0.
std::size_t ZEVSample::buildFromDataString(const char* text) {
    ZEV_ENTRY("ZEVSample::buildFromDataString", ZEV_RESTRICTED);
    if (text == nullptr) ZEV_RETURN(std::size_t(0));
    std::size_t passedOver = 0;
    const _EPMKeywordTable* keywords = getEPMKeywordTable();
    const RWCString row(text);
    RWCTokenizer lines(row);
    for (RWCString line; !(line = lines(PairDelim)).isNull();) {
        RWCTokenizer sides(line);
        // The keyword is the text before the first '='. The value is the next token, so a value
        // that contains '=' keeps only its part before the second '='.
        const RWCString keyword = sides(KeywordDelim);
        RWCString value = sides(KeywordDelim);
        // Lines missing either side are skipped, and so is every line when there is no keyword
        // table.
        if (keyword.isNull() || value.isNull() || keywords == nullptr) continue;

        const _EPMKeywordTable* match = nullptr;
        // The table ends at a null keyword. Matching ignores case, and the first match wins.
        for (const _EPMKeywordTable* row = keywords; row->keyword != nullptr; ++row) {
            if (ZEVstricmp(keyword.data(), row->keyword) == 0) {
                match = row;
                break;
            }
        }
        if (match == nullptr) {
            ZEV_TRACE_DETAIL("Unable to find entry in EPM Keyword table for %s", keyword.data());
            continue;
        }
        switch (getKeyTableEntry(static_cast<unsigned>(match->key))->valueType) {
        case StringValue:
            // keptText answers the length to keep within MaxReceivedTextLength and counts the
            // bytes it drops in passedOver.
            value.resize(ZEVBuffer::keptText(value.length(), MaxReceivedTextLength, passedOver));
            saveStringData(match->key, value.data());
            break;
        case StatisticValue:
        case StatisticValue2: {
            double total = 0.0;
            double count = 0.0;
            // Statistic values arrive as total/count; see convertPerfLoadValue.
            convertPerfLoadValue(value.data(), total, count);
            saveStatInfoData(match->key, total, count);
            break;
        }
        default:
            // Scale index 0 keeps no fraction digits, so "12.7" stores the integer part 12 scaled
            // by index 0's multiplier.
            saveNumericData(match->key, convertStringValueToInt(value.data(), 0));
            break;
        }
    }
    // Dumps the raw key and value arrays only while detail tracing is on.
    if (ZEV_TRACE_ON(TAV6_DETAIL)) {
        ZEV_TRACE_ALWAYS("Dump of keys and values for sample type %i follows", static_cast<int>(getSampleType()));
        if (keyList != nullptr && keyCount > 0) {
            ZEV_TRACE_DUMP(TAV6_DETAIL, keyList, sizeof(unsigned) * static_cast<std::size_t>(keyCount),
                           "Numeric Keys");
        }
        if (values != nullptr && keyCount > 0) {
            ZEV_TRACE_DUMP(TAV6_DETAIL, values, sizeof(_NumericValue) * static_cast<std::size_t>(keyCount),
                           "Numeric Values");
        }
    }
    ZEV_RETURN(passedOver);
}

// ---- conversions --------------------------------------------------------------------------

namespace {
// Leading digits of a text as strtoll reads them: clamps instead of overflowing.
long long leadingNumber(const char* text) {
    // strtoll reads 0 from an empty or non-digit text and clamps to the long long range on
    // overflow.
    return std::strtoll(text, nullptr, 10);
}
}  // namespace

long long ZEVSample::convertStringValueToInt(const char* text, unsigned scaleIndex) {
    using namespace ZEVSaturating;
    if (text == nullptr) return 0;
    bool negative = false;
    // The sign is taken off first so it covers the fraction too: "-0.5" reads as negative even
    // though its integer part is 0.
    if (*text == '-') {
        negative = true;
        ++text;
    }
    const RWCString rest(text);
    RWCTokenizer parts(rest);
    const RWCString integerPart = parts(DecimalDelim);
    // A text without '.' has a null fraction, which the padding below turns into zeros. Anything
    // after a second '.' is ignored.
    RWCString fractionPart = parts(DecimalDelim);
    // The fraction keeps exactly as many digits as the scale index asks for.
    const std::size_t places = scaleIndex;
    if (fractionPart.length() > places) {
        fractionPart.resize(places);
    } else if (fractionPart.length() < places) {
        // Padding keeps digit places: at 2 places "3.5" gives fraction 50, not 5, and "3.257" is
        // cut to 25.
        fractionPart.append('0', places - fractionPart.length());
    }
    const long long multiplier = getScaleFactorMultiplier(scaleIndex);
    // Saturating multiply and add clamp on overflow. Example: "-3.25" at index 2 gives
    // multiplier*3 + 25, then negated; if that multiplier is 100, the result is -325.
    long long value = add(multiply(multiplier, leadingNumber(integerPart.data())),
                          leadingNumber(fractionPart.data()));
    return negative ? negate(value) : value;
}

double ZEVSample::convertStringValueToDouble(const char* text) {
    // A null text reads 0.0; atof reads 0.0 from a text with no number.
    return text != nullptr ? std::atof(text) : 0.0;
}

void ZEVSample::convertPerfLoadValue(const char* text, double& total, double& count) {
    total = 0.0;
    count = 0.0;
    if (text == nullptr) return;
    const RWCString load(text);
    RWCTokenizer parts(load);
    const RWCString first = parts(LoadDelim);
    const RWCString second = parts(LoadDelim);
    total = std::atof(first.data());
    // A count in exponent form (with 'E') is read as a double, for example "1.5E3" gives 1500; any
    // other count goes through the integer reader, so "12.5/3" gives total 12.5 and count 3. A row
    // with no '/' gives count 0.
    if (std::strchr(second.data(), 'E') == nullptr) {
        count = static_cast<double>(convertStringValueToInt(second.data(), 0));
    } else {
        count = std::atof(second.data());
    }
}
