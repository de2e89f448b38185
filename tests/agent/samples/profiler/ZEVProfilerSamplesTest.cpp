// The nineteen profiler, heap, garbage-collection and lock-analysis sample classes: golden
// frames of every type through the record decoder, string key orders, placement arrays,
// clones, anchors, and the computations of the method summary, heap, GC and heap-growth
// samples.
#include "tests/agent/samples/SampleWireKit.h"

#include "agent/anchors/ZEVHeapObjectReferenceResourceAnchor.h"
#include "agent/anchors/ZEVWorkloadHeapAllocByMethodResourceAnchor.h"
#include "agent/samples/profiler/ZEVCThreadSample.h"
#include "agent/samples/profiler/ZEVClassHeapUsageDetailSample.h"
#include "agent/samples/profiler/ZEVClassHeapUsageSummarySample.h"
#include "agent/samples/profiler/ZEVGarbageCollectionSample.h"
#include "agent/samples/profiler/ZEVHeapSample.h"
#include "agent/samples/profiler/ZEVMethodSummarySample.h"
#include "agent/samples/profiler/ZEVMethodUsageSample.h"
#include "agent/samples/profiler/ZEVProfilerError.h"
#include "agent/samples/profiler/ZEVProfilerResourceSample.h"
#include "agent/samples/profiler/ZEVProfilerSamples.h"
#include "agent/anchors/ZEVProfilerResourceAnchor.h"
#include "agent/anchors/ZEVResourceAnchor.h"
#include "platform/rw/RWSlistCollectables.h"
#include "platform/services/TAV6.h"

#include <gtest/gtest.h>

#include <functional>

using namespace samplekit;

namespace {

// Registers the profiler sample classes once, when the program loads; the first test asserts this
// flag, so a registration that returns anything but 19 fails there instead of in later lookups.
const bool Registered = [] { return ZEVProfilerSamples::registerSampleClasses() == 19; }();

// One row of the class table: the type number, the string keys in the order stringKeys lists them,
// and the value the class holds in intervalSample.
struct TypeCase {
    int type;
    std::vector<int> stringKeys;  // as stringKeys reports them
    int interval;
};

// The string key orders of every class, as the collector numbers them.
const TypeCase Types[] = {
    {10, {301, 302, 303}, 1},
    {11, {10, 11, 320}, 1},
    {12, {10, 330, 11, 320}, 1},
    {13, {10}, 0},
    {14, {}, 1},
    {17, {361}, 0},
    {18, {}, 0},
    {37, {10, 11, 320}, 1},
    {53, {1064}, 1},
    {54, {}, 1},
    {56, {10}, 1},
    {57, {701, 702, 10}, 1},
    {58, {701, 702, 10, 1006, 1007}, 1},
    {61, {701, 702, 10, 1006, 1007, 1010, 1013, 1014, 1015, 1016}, 1},
    {63, {701, 702, 10, 1006, 1007}, 1},
    {76, {1306, 1307, 1308, 1309, 1310, 1311, 1315}, 1},
    {77, {1300, 1302, 1301, 1303, 1313, 1314, 1315}, 1},
    {78, {1313, 1314}, 1},
    {79, {1313, 1314, 1310, 1311, 1315}, 1},
};

// Throws for an unregistered type, so a test fails loudly instead of going on with a null class.
const ZEVSampleClass& classOf(int type) {
    const ZEVSampleClass* found = ZEVProfilerSamples::sampleClasses().find(type);
    if (found == nullptr) throw std::invalid_argument("no profiler sample class of this type");
    return *found;
}

// A sample of the type, empty, as the factory builds it.
std::unique_ptr<ZEVSample> make(int type) { return std::unique_ptr<ZEVSample>(ZEVSample::buildFromType(type)); }

// Builds a sample of the type and casts it to T; the result is null when the factory builds a
// sample of another class.
template <class T>
std::unique_ptr<T> makeAs(int type) {
    return std::unique_ptr<T>(dynamic_cast<T*>(ZEVSample::buildFromType(type)));
}

// Saves the pairs in list order, one saveNumericData call each; a pair whose value is -1 is saved
// like any other value.
void set(ZEVSample& s, std::initializer_list<std::pair<int, long long>> values) {
    for (const auto& [key, value] : values) s.saveNumericData(key, value);
}

void setText(ZEVSample& s, std::initializer_list<std::pair<int, const char*>> texts) {
    for (const auto& [key, text] : texts) s.saveStringData(key, text);
}

// ---- every type through the record decoder --------------------------------------------------

TEST(ProfilerSampleFrames, EveryTypeDecodesIntoItsClassAndEncodesBackTheSameFields) {
    ASSERT_TRUE(Registered);
    ASSERT_EQ(ZEVProfilerSamples::sampleClasses().count, 19);
    // Checks each class's string key order and intervalSample against the table, then encodes and
    // decodes every key of that class.
    for (const TypeCase& c : Types) {
        const ZEVSampleClass& cls = classOf(c.type);
        EXPECT_EQ(std::vector<int>(cls.stringKeys, cls.stringKeys + cls.stringKeyCount), c.stringKeys) << c.type;
        EXPECT_EQ(cls.intervalSample, c.interval) << c.type;
        expectEveryKeyRoundTrips(cls);
    }
}

TEST(ProfilerSampleFrames, EveryTypeGivesBackEveryByteItTook) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectEverySampleGivesBackItsBytes(*c);
}

TEST(ProfilerSampleFrames, EveryTypeDecodesAndEncodesAlikeByItsPlanAndStepByStep) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectPlanAndStepsAgree(*c);
}

TEST(ProfilerSampleFrames, EveryTypeKeepsItsReceivedTextsToTheirBound) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectLongTextsKeepTheirBound(*c);
}

// A method's class name of 10 MiB, as a broken instrumentation may send it: the sample keeps
// the bound of it and takes no more room than a sample of ordinary names.
TEST(ProfilerSampleFrames, AMethodWithATenMegabyteClassNameKeepsItsBound) {
    // 10u << 20 is 10,485,760 bytes of 'C'. That is far more than MaxReceivedTextLength, so the
    // decoder has to cut it.
    const std::string className(10u << 20, 'C');
    // A frame of type 11 with two numeric fields, then the long class name under key 10 and the
    // method name under key 11.
    WireWriter frame = frameOf(11).numeric(4, 77).numeric(2, 5).string(10, className).string(11, "run");
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(frame.bytes().data()), frame.bytes().size());
    // Measures only what the decode allocates. The 10 MiB source text already exists at this
    // point, so it is not counted.
    const std::size_t before = ZEVMemoryManager::currentAllocation();
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(buffer));
    ASSERT_NE(record, nullptr);
    // Four bounds of room is the ceiling. A sample that copied the whole name would go past it by
    // about ten megabytes.
    EXPECT_LT(ZEVMemoryManager::currentAllocation() - before, 4 * ZEVSample::MaxReceivedTextLength);
    EXPECT_EQ(text(*record, 10), className.substr(0, ZEVSample::MaxReceivedTextLength));
    EXPECT_EQ(text(*record, 11), "run");
    // The buffer counts the bytes it dropped. Here that is the name's length minus the bound, and
    // key 11 after the cut field is still read.
    EXPECT_EQ(buffer.textBytesCut(), className.size() - ZEVSample::MaxReceivedTextLength);
}

TEST(ProfilerSampleFrames, EveryTypeStartsEmptyWhateverItsMemoryHeld) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectNewSampleIgnoresWhatItsBlockHeld(*c);
}

// The record's header names its encoding in the trace under detail tracing of "ZEVCTRAN",
// whichever road writes the record, and the bytes stay the same.
TEST(ProfilerSampleFrames, EncodingTracesTheHeaderOnlyWhenAskedTo) {
    auto sample = decode(fullFrame(classOf(11), false));
    ASSERT_NE(sample, nullptr);
    const Bytes untraced = encodedBytes(*sample);
    const unsigned previous = TAV6_FlagsFor("ZEVCTRAN");
    // First with the detail bit cleared, then with it set. All other bits stay as they were.
    for (const unsigned flags : {previous & ~TAV6_DETAIL, previous | TAV6_DETAIL}) {
        TAV6_SetFlags("ZEVCTRAN", flags);
        TAV6_Capture capture;
        EXPECT_EQ(encodedBytes(*sample), untraced);
        // The header line appears only when detail is set. The bytes compared on the line above
        // are the same either way.
        EXPECT_EQ(capture.count("Data to be sent in 0 format"), (flags & TAV6_DETAIL) != 0 ? 1u : 0u) << flags;
    }
    TAV6_SetFlags("ZEVCTRAN", previous);
}

TEST(ProfilerSampleFrames, ReceivedTextsAreStoredAsSaveStringDataStoresThem) {
    using std::string_literals::operator""s;
    struct Case {
        const char* what;
        WireWriter frame;
        std::string method;  // key 11
        std::string signature;  // key 320
    };
    const Case cases[] = {
        {"a repeated key keeps the last text", frameOf(11).string(11, "first").string(11, "second").string(320, "()V"),
         "second", "()V"},
        {"a text ends at its first zero byte", frameOf(11).string(11, "run\0more"s).string(320, "\0(I)V"s), "run", ""},
        {"an empty text replaces a text", frameOf(11).string(11, "run").string(11, ""), "", ""},
        {"a field type other than 1 is a text", frameOf(11).u32(7).i32(11).u32(3).raw("abc").string(320, "()V"), "abc",
         "()V"},
        {"a field type of 0 ends the record", frameOf(11).string(11, "run").u32(0).raw("junk"), "run", ""},
    };
    for (const Case& c : cases) {
        auto sample = decode(c.frame);
        ASSERT_NE(sample, nullptr) << c.what;
        EXPECT_EQ(text(*sample, 11), c.method) << c.what;
        EXPECT_EQ(text(*sample, 320), c.signature) << c.what;
        // Encoding sends only non-empty texts, so the expected map leaves out the keys whose text
        // is empty.
        Fields sent;
        if (!c.method.empty()) sent.texts[11] = c.method;
        if (!c.signature.empty()) sent.texts[320] = c.signature;
        EXPECT_EQ(encodedFields(*sample).texts, sent.texts) << c.what;
    }

    // saveData keeps what it read before a cut field and says the record was cut.
    std::unique_ptr<ZEVSample> sample(ZEVSample::buildFromType(11));
    ASSERT_NE(sample, nullptr);
    // The last field says it holds 40 bytes, but only the 2 bytes "(I" follow, so reading it runs
    // past the end of the buffer.
    const Bytes fields = WireWriter().numeric(314, 9).string(11, "run").u32(2).i32(320).u32(40).raw("(I").bytes();
    ZEVBuffer buffer;
    buffer.append(reinterpret_cast<const char*>(fields.data()), fields.size());
    EXPECT_FALSE(sample->saveData(buffer));
    EXPECT_TRUE(buffer.overrun());
    // The read offset stops at the end of the buffer, not 38 bytes past it.
    EXPECT_EQ(buffer.getReadOffset(), fields.size());
    // Key 314 and the text of key 11 were read before the cut field, so they are kept. Key 320
    // stays empty.
    EXPECT_EQ(sample->getTotalCount(314), 9);
    EXPECT_EQ(text(*sample, 11), "run");
    EXPECT_EQ(text(*sample, 320), "");
}

TEST(ProfilerSampleFrames, MissingKeysReadMinusOneAndTextsEmpty) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectMissingKeysReadNull(*c);
}

TEST(ProfilerSampleFrames, ThreadFrameReadsItsPercentageOnceRatesAreCalculated) {
    // pid 4242, thread 7, Unix time 1700000000 (1901-based below), interval 60, 310 = 1000,
    // 311 = 250, "main".
    auto sample = decode(frameOf(10)
                             .numeric(20, 3877452800LL)
                             .numeric(21, 60)
                             .numeric(2, 7)
                             .numeric(4, 4242)
                             .numeric(310, 1000)
                             .numeric(311, 250)
                             .string(301, "main"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->getNumericData(2), 7);
    EXPECT_EQ(sample->getNumericData(4), 4242);
    // Key 340 was not in the frame, so it reads -1, the value of a missing key.
    EXPECT_EQ(sample->getNumericData(340), -1);
    EXPECT_EQ(sample->getInterval(), 60u);
    EXPECT_EQ(text(*sample, 301), "main");
    // Before calculateRates the percentage has no value and reads -1.
    EXPECT_EQ(sample->getPercent(311), -1);
    sample->calculateRates(nullptr);
    EXPECT_EQ(sample->getNumericData(311), 250);
    EXPECT_EQ(sample->getNumericData(310), 1000);
    // 250 * 1000 / 1000 = 250, reading key 311 against key 310 at scale 1000.
    EXPECT_EQ(sample->getPercent(311), 250);
}

TEST(ProfilerSampleFrames, ContentionPercentageOfKey305) {
    auto sample = make(12);
    set(*sample, {{305, 250}, {314, 1000}});
    sample->calculateRates(nullptr);
    // 250 * 1000 / 1000 = 250, reading key 305 against key 314.
    EXPECT_EQ(sample->getPercent(305), 250);
}

TEST(ProfilerSampleFrames, ResourceKeys409And410AreKeptAsPlainValues) {
    auto sample = decode(frameOf(18).numeric(4, 9).numeric(409, 41).numeric(410, -7));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->getNumericData(409), 41);
    EXPECT_EQ(sample->getNumericData(410), -7);
    EXPECT_EQ(encodedFields(*sample).numbers.at(409), 41);
    EXPECT_EQ(encodedFields(*sample).numbers.at(410), -7);
}

// ---- placement arrays, clones ---------------------------------------------------------------

TEST(ProfilerSampleShape, OnePlacementArrayPerClass) {
    auto first = make(10);
    auto second = make(10);
    // Each class builds one placement array and shares it. Two samples of type 10 must return the
    // same pointer.
    const int* placement = first->getKeyPlacementArray();
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement, second->getKeyPlacementArray());
    // The array maps a key to its slot: key 313 sits in slot 18, key 2 in slot 1 and key 301 in
    // slot 0.
    EXPECT_EQ(placement[313], 18);
    EXPECT_EQ(placement[2], 1);
    EXPECT_EQ(placement[301], 0);
    // Two classes never share one: key 4 sits at another position in the contention sample.
    EXPECT_NE(make(12)->getKeyPlacementArray(), placement);
    EXPECT_EQ(make(76)->getKeyPlacementArray()[4], 2);
}

TEST(ProfilerSampleShape, CloneOwnsItsSlotsAndStrings) {
    for (const ZEVSampleClass* c : ZEVProfilerSamples::sampleClasses()) expectCloneIsIndependent(*c);
}

TEST(ProfilerSampleShape, StringKeysTheClassDoesNotHoldAreIgnored) {
    auto sample = make(57);
    sample->saveStringData(1006, "kept nowhere");
    EXPECT_EQ(text(*sample, 1006), "");
    // Type 57 keeps only its three string keys, 701, 702 and 10. A text saved under key 1006 is
    // dropped, not stored.
    EXPECT_EQ(sample->getNumStringKeys(), 3);
    auto lock = make(78);
    lock->saveStringData(1315, "kept nowhere");
    EXPECT_EQ(text(*lock, 1315), "");
    auto thread = make(10);
    thread->saveStringData(302, "group");
    EXPECT_EQ(text(*thread, 302), "group");
    // Key 10 is not among type 10's string keys (301, 302, 303), so nothing saved there can be
    // read back.
    EXPECT_EQ(text(*thread, 10), "");
}

// ---- anchors --------------------------------------------------------------------------------

struct AnchorCase {
    const char* what;
    int type;
    std::function<void(ZEVSample&)> first;
    std::function<void(ZEVSample&)> second;
    bool sameAnchor;
};

TEST(ProfilerSampleAnchors, WhichKeysSeparateResources) {
    // Builds lock samples of type 76. Its two class and method name pairs go under 1306/1308 and
    // 1307/1309; everything else stays fixed.
    auto lock76 = [](const char* c1, const char* m1, const char* c2, const char* m2) {
        return [=](ZEVSample& s) {
            set(s, {{4, 11}, {1312, 1}});
            setText(s, {{1310, "W"}, {1311, "/w"}, {1315, "java/lang/Object"}});
            setText(s, {{1306, c1}, {1308, m1}, {1307, c2}, {1309, m2}});
        };
    };
    // Builds lock samples of type 77, each with two workloads. The first workload's names go under
    // 1300/1302 with its type in 1304, the second's under 1301/1303 with its type in 1305.
    auto lock77 = [](int t1, const char* n11, const char* n12, int t2, const char* n21, const char* n22) {
        return [=](ZEVSample& s) {
            set(s, {{4, 11}, {1304, t1}, {1305, t2}});
            setText(s, {{1313, "C"}, {1314, "m"}, {1315, "L"}});
            setText(s, {{1300, n11}, {1302, n12}, {1301, n21}, {1303, n22}});
        };
    };
    auto lock79 = [](const char* lockClass) {
        return [=](ZEVSample& s) {
            set(s, {{4, 11}, {1312, 1}});
            setText(s, {{1313, "C"}, {1314, "m"}, {1310, "W"}, {1311, "/w"}, {1315, lockClass}});
        };
    };
    auto access78 = [](long long base) {
        return [=](ZEVSample& s) {
            set(s, {{4, 11}, {1316, base}, {1317, base + 1}, {1318, base + 2}, {1319, base + 3}});
            setText(s, {{1313, "C"}, {1314, "m"}});
        };
    };
    auto alloc63 = [](long long count, long long line) {
        return [=](ZEVSample& s) {
            set(s, {{4, 11}, {700, 1}, {1001, count}, {1009, line}});
            setText(s, {{10, "C"}, {701, "W"}, {702, "/w"}, {1006, "A"}, {1007, "m"}});
        };
    };
    auto thread = [](long long pid, long long tid) { return [=](ZEVSample& s) { set(s, {{4, pid}, {2, tid}}); }; };
    // Swapping the two pairs of type 76 or 77 keeps the anchor the same. Moving a workload type
    // onto the other workload's names gives a new anchor.
    const AnchorCase cases[] = {
        {"76: methods A, B and B, A", 76, lock76("A", "a", "B", "b"), lock76("B", "b", "A", "a"), true},
        {"76: another second method", 76, lock76("A", "a", "B", "b"), lock76("A", "a", "B", "c"), false},
        {"77: workloads W1, W2 and W2, W1", 77, lock77(1, "W1", "/1", 2, "W2", "/2"), lock77(2, "W2", "/2", 1, "W1", "/1"),
         true},
        {"77: the type stays with its workload", 77, lock77(1, "W1", "/1", 2, "W2", "/2"),
         lock77(2, "W1", "/1", 1, "W2", "/2"), false},
        {"79: lock classes differ", 79, lock79("L1"), lock79("L2"), false},
        {"79: same lock class", 79, lock79("L1"), lock79("L1"), true},
        {"78: keys 1316 to 1319 differ", 78, access78(1), access78(100), true},
        {"63: key 1001 differs", 63, alloc63(1, 40), alloc63(2, 40), true},
        {"63: key 1009 differs", 63, alloc63(1, 40), alloc63(1, 41), false},
        {"10: same pid and thread", 10, thread(4242, 7), thread(4242, 7), true},
        {"10: another thread", 10, thread(4242, 7), thread(4242, 8), false},
    };
    for (const AnchorCase& c : cases) {
        auto first = make(c.type);
        auto second = make(c.type);
        c.first(*first);
        c.second(*second);
        EXPECT_EQ(sameAnchor(*first, *second), c.sameAnchor) << c.what;
    }
}

TEST(ProfilerSampleAnchors, ArgumentsGoInTheConstructorsOrder) {
    // 61: the workload type before the names, the reference type before the line, and 0 last.
    auto reference = make(61);
    set(*reference, {{4, 11}, {700, 1}, {1011, 2}, {1009, 40}, {1012, 3}, {1017, 41}, {1003, 9}, {1005, 8}});
    setText(*reference, {{10, "C"}, {701, "W"}, {702, "/w"}, {1006, "A"}, {1007, "m"}, {1010, "R"}, {1013, "RW"},
                         {1014, "/rw"}, {1015, "RA"}, {1016, "rm"}});
    // The values appear in the constructor's order, not in key order. For example, key 1011's
    // value 2 comes before key 1009's 40, and the last argument is 0.
    ZEVHeapObjectReferenceResourceAnchor expected("C", 11, 1, "W", "/w", "A", "m", 2, 40, "R", 3, "RW", "/rw", "RA",
                                                  "rm", 41, 0);
    auto anchor = anchorOf(*reference);
    ASSERT_NE(anchor, nullptr);
    EXPECT_TRUE(anchor->isEqual(&expected));
    // ... and keys 1003 and 1005 take no part.
    std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(reference->clone()));
    set(*copy, {{1003, 1}, {1005, 2}});
    EXPECT_TRUE(sameAnchor(*reference, *copy));

    // A process id of 2^32 + 5 reaches the anchor as 5; a missing line number as -1.
    auto alloc = make(63);
    set(*alloc, {{4, (1LL << 32) + 5}, {700, 1}});
    setText(*alloc, {{10, "C"}, {701, "W"}, {702, "/w"}, {1006, "A"}, {1007, "m"}});
    // Key 1009 was never saved, so the anchor gets -1 for the line.
    ZEVWorkloadHeapAllocByMethodResourceAnchor five("C", 5, "W", "/w", 1, "A", "m", -1);
    auto allocAnchor = anchorOf(*alloc);
    ASSERT_NE(allocAnchor, nullptr);
    EXPECT_TRUE(allocAnchor->isEqual(&five));

    // The error sample files under no anchor.
    EXPECT_EQ(anchorOf(*make(17)), nullptr);
}

// ---- profiler error and resource samples ------------------------------------------------------

TEST(ProfilerErrorSample, BuiltFromCodeAndTextTracesAsData) {
    const unsigned previous = TAV6_FlagsFor("ZEVCPRER");
    // With this unit's flags at 0x10, the constructor writes one trace line per error. At 0 it
    // writes none.
    TAV6_SetFlags("ZEVCPRER", 0x10);
    {
        TAV6_Capture capture;
        // A null text is stored and traced as empty. The trace line ends right after "Text = ".
        ZEVProfilerError error(ZEVReturnCode(66u), nullptr);
        EXPECT_EQ(error.getNumericData(360), 66);
        EXPECT_EQ(text(error, 361), "");
        EXPECT_EQ(capture.count("Profiler error 66 detected.  Text = "), 1u);
        // The format directives in the text are kept and traced as they are, and are not used as a
        // format.
        ZEVProfilerError odd(ZEVReturnCode(70u), "%s%n bad %x");
        EXPECT_EQ(text(odd, 361), "%s%n bad %x");
        EXPECT_EQ(capture.count("Profiler error 70 detected.  Text = %s%n bad %x"), 1u);
    }
    TAV6_SetFlags("ZEVCPRER", 0);
    {
        TAV6_Capture capture;
        ZEVProfilerError quiet(ZEVReturnCode(66u), "x");
        EXPECT_EQ(capture.count("Profiler error"), 0u);
    }
    TAV6_SetFlags("ZEVCPRER", previous);
    // Type 17 has no English name and reads "Unknown".
    EXPECT_STREQ(ZEVSample::getSampleTypeInEnglish(17), "Unknown");
}

// A clone of the resource sample has an anchor of the same class, equal to one built for the same
// process id 4242.
TEST(ProfilerResourceSample, CloneBuildsTheAnchorOfTheSameProcess) {
    auto sample = make(18);
    set(*sample, {{4, 4242}, {400, 1}});
    std::unique_ptr<ZEVSample> copy(static_cast<ZEVSample*>(sample->clone()));
    auto anchor = anchorOf(*copy);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->isA(), static_cast<RWClassID>(ZEVProfilerResourceAnchor::ClassId));
    ZEVProfilerResourceAnchor expected(4242);
    EXPECT_TRUE(anchor->isEqual(&expected));
}

// ---- method summaries -----------------------------------------------------------------------

struct Usage {
    long long thread;
    const char* signature;
    std::vector<std::pair<int, long long>> values;
};

struct SummaryCase {
    const char* what;
    std::vector<Usage> usages;
    // Per summary, in list order: key -> expected value (-1: none).
    std::vector<std::map<int, long long>> summaries;
};

// Every usage sample has the same time, interval, process, class and method. Only the thread,
// signature and listed values change from case to case.
std::unique_ptr<ZEVSample> usageSample(const Usage& u) {
    auto sample = make(11);
    set(*sample, {{20, 100}, {21, 60}, {4, 4242}, {2, u.thread}});
    for (const auto& [key, value] : u.values) sample->saveNumericData(key, value);
    setText(*sample, {{10, "com/example/Shop"}, {11, "order"}, {320, u.signature}});
    return sample;
}

TEST(MethodSummaries, OnePollFoldsUsageSamplesPerMethod) {
    // The keys are folded in different ways. From a and b, 304, 314 and 321 add up, 310 keeps the
    // first value (400), and 309 reads b's 32.
    const std::vector<std::pair<int, long long>> a = {{304, 3}, {314, 1000}, {310, 400}, {309, 64}, {321, 100}};
    const std::vector<std::pair<int, long long>> b = {{304, 5}, {314, 2000}, {310, 900}, {309, 32}, {321, 300}};
    const SummaryCase cases[] = {
        {"threads A and B of one method",
         {{1, "()V", a}, {2, "()V", b}},
         {{{304, 8}, {314, 3000}, {310, 400}, {309, 32}, {321, 400}, {2, 0}, {4, 0}}}},
        {"the first carrier of 310 gives it",
         {{1, "()V", {{304, 1}}}, {2, "()V", {{304, 1}, {310, 900}}}, {3, "()V", {{310, 50}}}},
         {{{304, 2}, {310, 900}}}},
        {"two signatures, two summaries",
         {{1, "()V", a}, {2, "(I)V", b}},
         {{{304, 3}, {309, 64}}, {{304, 5}, {309, 32}}}},
        {"a key no usage sample carried", {{1, "()V", {{304, 1}}}}, {{{314, -1}, {309, -1}}}},
        {"no usage sample", {}, {}},
    };
    for (const SummaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        RWSlistCollectables list;
        std::vector<std::unique_ptr<ZEVSample>> usages;
        for (const Usage& u : c.usages) {
            usages.push_back(usageSample(u));
            // Each usage sample asks for summaries. createSummarizedSamples either adds a new
            // anchor to the list or folds the sample into the summary of its method that is
            // already there.
            ASSERT_EQ(usages.back()->shouldCreateSummarySamples(), 1);
            usages.back()->createSummarizedSamples(&list);
        }
        ASSERT_EQ(list.entries(), c.summaries.size());
        for (std::size_t i = 0; i < c.summaries.size(); ++i) {
            // The list holds resource anchors, and each anchor's last sample is the type 37
            // summary.
            auto* anchor = static_cast<ZEVResourceAnchor*>(list.at(i));
            const ZEVSample* summary = anchor->getLastSample();
            ASSERT_NE(summary, nullptr);
            EXPECT_EQ(static_cast<int>(summary->getSampleType()), 37);
            for (const auto& [key, value] : c.summaries[i])
                EXPECT_EQ(key == 2 || key == 4 ? summary->getNumericData(key) : summary->getTotalCount(key), value)
                    << "summary " << i << " key " << key;
            EXPECT_EQ(text(*summary, 10), "com/example/Shop");
            EXPECT_EQ(text(*summary, 11), "order");
        }
        // The usage samples are unchanged and keep their own anchors, one per thread.
        for (std::size_t i = 0; i < usages.size(); ++i) {
            EXPECT_EQ(usages[i]->getNumericData(2), c.usages[i].thread);
            // Usage samples from different threads never share an anchor, even when they fold into
            // one summary.
            for (std::size_t j = i + 1; j < usages.size(); ++j) EXPECT_FALSE(sameAnchor(*usages[i], *usages[j]));
        }
        // Deletes the anchors the list owns, so the next case starts with an empty list.
        list.clearAndDestroy();
    }
}

TEST(MethodSummaries, FiledCloneHasItsOwnTimeNoIntervalAndTheSummedPercentage) {
    RWSlistCollectables list;
    auto a = usageSample({1, "()V", {{321, 100}, {310, 400}}});
    auto b = usageSample({2, "()V", {{321, 300}, {310, 900}}});
    a->createSummarizedSamples(&list);
    b->createSummarizedSamples(&list);
    ASSERT_EQ(list.entries(), 1u);
    const ZEVSample* last = static_cast<ZEVResourceAnchor*>(list.first())->getLastSample();
    ASSERT_NE(last, nullptr);
    // As the end of the poll files it: a clone with its rates reset, then calculated.
    std::unique_ptr<ZEVSample> filed(static_cast<ZEVSample*>(last->clone()));
    // resetRates and then calculateRates works the filed summary's percentage from its own totals.
    filed->resetRates();
    filed->calculateRates(nullptr);
    // The total of 321 is 100 + 300 = 400. Key 310 keeps the first carrier's 400, so 400 * 1000 /
    // 400 = 1000.
    EXPECT_EQ(filed->getPercent(321), (100 + 300) * 1000 / 400);
    EXPECT_EQ(filed->getInterval(), 0u);
    EXPECT_NE(filed->getNumericData(20), 100);  // its creation, not the usage samples' time
    // The clone's key 20 is the summary's creation time, which is later than the usage samples'
    // fixed time of 100.
    EXPECT_GT(filed->getNumericData(20), a->getNumericData(20));
    list.clearAndDestroy();
}

TEST(MethodSummaries, ManyMethodsKeepFilingOrderAndEachFoldsItsOwnSamples) {
    RWSlistCollectables list;
    // i % 25 names only 25 methods, so each method is sent twice and the list grows only on the
    // first sample of each.
    for (int i = 0; i < 50; ++i) {
        auto usage = usageSample({1, "()V", {{304, 1}}});
        usage->saveStringData(11, ("m" + std::to_string(i % 25)).c_str());
        usage->createSummarizedSamples(&list);
    }
    ASSERT_EQ(list.entries(), 25u);
    for (std::size_t i = 0; i < 25; ++i) {
        const ZEVSample* summary = static_cast<ZEVResourceAnchor*>(list.at(i))->getLastSample();
        EXPECT_EQ(text(*summary, 11), "m" + std::to_string(i));
        // Each summary has folded two samples with 304 = 1, so its total is 2. The list keeps the
        // order in which the methods were first filed.
        EXPECT_EQ(summary->getTotalCount(304), 2);
    }
    list.clearAndDestroy();
}

// A method is told apart by its class, method and signature as a whole: texts that differ
// only where one ends and the next begins, in letter case or past their first bytes are
// summarised apart, and each method's samples fold into its own summary wherever they come.
TEST(MethodSummaries, MethodsThatDifferOnlyInBoundariesCaseOrLengthAreSummarisedApart) {
    struct Key {
        std::string className;
        std::string methodName;
        std::string signature;
    };
    // The first five keys join to "abc" and the two sixteen-byte-alike keys join to the same 24
    // bytes, so the texts must be compared as three separate texts.
    std::vector<Key> keys = {
        // Texts whose boundaries alone tell them apart.
        {"ab", "c", ""}, {"a", "bc", ""}, {"", "abc", ""}, {"abc", "", ""}, {"a", "b", "c"},
        // Empty texts, and texts alike in their first eight or sixteen bytes.
        {"", "", ""}, {"12345678", "12345678", "12345678"}, {"1234567", "812345678", "12345678"},
        {"com/example/LongerThanSixteen", "run", "()V"}, {"com/example/LongerThanSixteen", "run", "()J"},
        // Letter case counts.
        {"Shop", "order", "()V"}, {"shop", "order", "()V"},
    };
    // Adds 300 more methods that share a class, or a method name and signature, to the 12 keys
    // above, giving 312 in all.
    for (int i = 0; i < 150; ++i) keys.push_back({"com/example/Shop", "m" + std::to_string(i), "()V"});
    for (int i = 0; i < 150; ++i) keys.push_back({"com/example/C" + std::to_string(i), "run", "(I)V"});

    auto usageOf = [](const Key& key, long long calls) {
        auto usage = usageSample({1, "()V", {{304, calls}}});
        usage->saveStringData(10, key.className.c_str());
        usage->saveStringData(11, key.methodName.c_str());
        usage->saveStringData(320, key.signature.c_str());
        return usage;
    };
    RWSlistCollectables list;
    // Each key once with one call, then every third key again with ten, in reverse order.
    for (const Key& key : keys) usageOf(key, 1)->createSummarizedSamples(&list);
    // Counts i from size - 1 down to 0. The test comes before the decrement, so the unsigned index
    // stops at 0 without wrapping.
    for (std::size_t i = keys.size(); i-- > 0;)
        if (i % 3 == 0) usageOf(keys[i], 10)->createSummarizedSamples(&list);
    ASSERT_EQ(list.entries(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].className + " " + keys[i].methodName + " " + keys[i].signature);
        const ZEVSample* summary = static_cast<ZEVResourceAnchor*>(list.at(i))->getLastSample();
        ASSERT_NE(summary, nullptr);
        EXPECT_EQ(text(*summary, 10), keys[i].className);
        EXPECT_EQ(text(*summary, 11), keys[i].methodName);
        EXPECT_EQ(text(*summary, 320), keys[i].signature);
        // Every third key got a second sample of 10 calls, so it reads 1 + 10 = 11. All other keys
        // read 1.
        EXPECT_EQ(summary->getTotalCount(304), i % 3 == 0 ? 11 : 1);
    }
    list.clearAndDestroy();
}

// Summarising builds one summary anchor per usage sample and drops those of methods already
// summarised: the trace shows each as the anchor's entry and detail lines where they are
// traced, and the summaries are the same whatever is traced.
TEST(MethodSummaries, TraceSettingsChangeNeitherTheSummariesNorTheAnchorLines) {
    struct TraceCase {
        const char* what;
        unsigned flags;  // of the anchors' trace unit
    };
    const TraceCase cases[] = {
        {"untraced", 0},
        {"anchor details", TAV6_DETAIL},
        {"anchor entries", TAV6_ENTRY_EXIT},
    };
    const std::vector<Usage> usages = {
        {1, "()V", {{304, 3}, {310, 400}, {321, 100}}}, {1, "(I)V", {{304, 5}}},
        {2, "()V", {{304, 4}, {310, 900}, {321, 300}}}, {2, "(I)V", {{304, 6}, {314, 70}}},
        {3, "()V", {{304, 1}}},
    };
    const int keys[] = {304, 310, 314, 321};
    // Saves the anchors' trace unit's flags. They are restored right after the capture, before any
    // assertion can return early.
    const unsigned previous = TAV6_FlagsFor("ZEVCRSCA");
    std::vector<std::vector<long long>> untraced;
    for (const TraceCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<ZEVSample>> samples;
        for (const Usage& u : usages) samples.push_back(usageSample(u));
        RWSlistCollectables list;
        std::vector<TAV6_CapturedLine> lines;
        TAV6_SetFlags("ZEVCRSCA", c.flags);
        {
            TAV6_Capture capture;
            for (const auto& usage : samples) usage->createSummarizedSamples(&list);
            // Copies the captured lines while the capture is still open; the capture's scope then
            // ends.
            lines = capture.lines();
        }
        TAV6_SetFlags("ZEVCRSCA", previous);
        std::size_t built = 0;
        std::size_t dropped = 0;
        std::size_t constructorEntries = 0;
        for (const TAV6_CapturedLine& line : lines) {
            built += line.text.find("ZEVResourceAnchor constructor 2 called") != std::string::npos;
            dropped += line.text.find("ZEVResourceAnchor destructor called") != std::string::npos;
            // Counts only lines from the anchor constructor whose text is exactly "Entry".
            constructorEntries += line.function == "ZEVResourceAnchor::ZEVResourceAnchor" && line.text == "Entry";
        }
        const bool details = (c.flags & TAV6_DETAIL) != 0;
        const bool entries = (c.flags & TAV6_ENTRY_EXIT) != 0;
        // Two methods: the other three samples' anchors are found in the list and dropped.
        EXPECT_EQ(built, details ? usages.size() : 0u);
        // Five usage samples cover two signatures. So five anchors are built, and the three whose
        // method is already summarised are destroyed.
        EXPECT_EQ(dropped, details ? usages.size() - 2 : 0u);
        EXPECT_EQ(constructorEntries, entries ? usages.size() : 0u);

        std::vector<std::vector<long long>> summaries;
        for (std::size_t i = 0; i < list.entries(); ++i) {
            const ZEVSample* summary = static_cast<ZEVResourceAnchor*>(list.at(i))->getLastSample();
            ASSERT_NE(summary, nullptr);
            summaries.emplace_back();
            for (int key : keys) summaries.back().push_back(summary->getTotalCount(key));
        }
        // The untraced case comes first and sets the totals; the two traced cases must match them
        // exactly.
        if (untraced.empty()) untraced = summaries;
        EXPECT_EQ(summaries, untraced);
        list.clearAndDestroy();
    }
    ASSERT_EQ(untraced.size(), 2u);
    // Signature ()V: 304 is 3 + 4 + 1 = 8, 310 keeps thread 1's 400, 314 is missing and 321 is 100
    // + 300 = 400. Signature (I)V: 304 is 5 + 6 = 11 and 314 is 70.
    EXPECT_EQ(untraced[0], (std::vector<long long>{8, 400, -1, 400}));
    EXPECT_EQ(untraced[1], (std::vector<long long>{11, -1, 70, -1}));
}

// ---- heap and garbage collection --------------------------------------------------------------

TEST(HeapSample, MergingSumsObjectAndByteCounts) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, long long>> receiver;
        std::vector<std::pair<int, long long>> sender;
        std::map<int, long long> expected;
    };
    // A key missing on one side takes the other side's value. One missing on both sides still
    // reads -1.
    const Case cases[] = {
        {"both set", {{340, 50}, {309, 2000}}, {{340, 100}, {309, 4000}}, {{340, 150}, {309, 6000}}},
        {"receiver unset", {}, {{340, 100}}, {{340, 100}, {309, -1}}},
        {"sender null", {{340, 50}}, {{309, 7}}, {{340, 50}, {309, 7}}},
        {"a counter sums as every counter", {{308, 5}}, {{308, 7}}, {{308, 12}}},
    };
    for (const Case& c : cases) {
        auto receiver = make(13);
        auto sender = make(13);
        for (const auto& [key, value] : c.receiver) receiver->saveNumericData(key, value);
        for (const auto& [key, value] : c.sender) sender->saveNumericData(key, value);
        receiver->mergeSampleData(sender.get());
        for (const auto& [key, value] : c.expected) EXPECT_EQ(receiver->getTotalCount(key), value) << c.what << " " << key;
    }
}

TEST(HeapSample, PackageNameIsEverythingBeforeTheLastSlash) {
    const std::pair<const char*, const char*> cases[] = {
        {"java/util/HashMap", "java/util"}, {"HashMap", "HashMap"}, {"java.util.HashMap", "java.util.HashMap"},
        {"", ""}, {"/X", ""}, {"a/B", "a"}, {nullptr, ""},
    };
    // A null name gives an empty package. A name with no slash is returned whole, because dots do
    // not count as separators.
    for (const auto& [name, package] : cases)
        EXPECT_EQ(std::string(ZEVHeapSample::convertClassNameToPackageName(name).data()), package)
            << (name ? name : "null");
}

TEST(GarbageCollectionSample, HeapValuesMergeOnlyFromIntervalsWithACollection) {
    struct Case {
        const char* what;
        long long runs;        // the sender's key 352
        bool ratesCalculated;  // whether the sender's 352 reads its amount
        bool replaced;
    };
    // Only an explicit 0 in the sender's key 352 blocks the heap values. A 352 that reads -1
    // because rates were never calculated still lets them through.
    const Case cases[] = {
        {"no run in the interval", 0, true, false},
        {"rates not calculated (reads -1)", 5, false, true},
        {"five runs", 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto receiver = make(14);
        set(*receiver, {{354, 1000}, {355, 2000}, {357, 10}, {353, 20}});
        auto sender = make(14);
        set(*sender, {{352, c.runs}, {354, 1500}, {355, 2500}, {357, 30}, {353, 40}});
        if (c.ratesCalculated) sender->calculateRates(nullptr);
        EXPECT_EQ(sender->getNumericData(352), c.ratesCalculated ? c.runs : -1);
        receiver->mergeSampleData(sender.get());
        EXPECT_EQ(receiver->getNumericData(354), c.replaced ? 1500 : 1000);
        EXPECT_EQ(receiver->getNumericData(355), c.replaced ? 2500 : 2000);
        // Keys 357 and 353 come from the sender in every case, whatever key 352 holds.
        EXPECT_EQ(receiver->getNumericData(357), 30);
        EXPECT_EQ(receiver->getNumericData(353), 40);
    }
}

// ---- heap growth ----------------------------------------------------------------------------

TEST(HeapGrowth, RateAndPercentageTable) {
    struct Case {
        const char* what;
        long long live, start, time;  // 1190, 1191, 1194; -1: not received
        long long rate, pct;          // what keys 1196 and 1197 read (-1: no value)
    };
    // The numbers fit (live - start) * 1000 / time for the rate and (live - start) * 10000 / start
    // for the percentage. For the first row that is 500 * 1000 / 60000 = 8333 and 500 * 10000 /
    // 1000 = 5000.
    const Case cases[] = {
        {"growth", 1500, 1000, 60000, 8333, 5000},
        {"shrink, truncated toward zero", 900, 1000, 60000, -1666, -1000},
        {"no growth time", 1500, 1000, 0, 0, 5000},
        {"growth time never received", 1500, 1000, -1, 0, 5000},
        {"starting count 0", 1500, 0, 60000, 25000, 0},
        {"live objects missing", -1, 1000, 60000, 0, 0},
        {"starting count missing", 1500, -1, 60000, 0, 0},
        {"a rate of exactly -1 is no value", 999999, 1000000, 1000000, -1, 0},
    };
    // Types 56 and 58 use the same growth calculation, so the same table is run for both.
    for (int type : {56, 58}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " type " + std::to_string(type));
            auto sample = make(type);
            set(*sample, {{1190, c.live}, {1191, c.start}, {1194, c.time}});
            EXPECT_EQ(ZEVClassHeapUsageSummarySample::calculateHeapGrowthRate(*sample), c.rate);
            EXPECT_EQ(ZEVClassHeapUsageSummarySample::calculateHeapGrowthPct(*sample), c.pct);
            sample->calculateRates(nullptr);  // no previous sample: both are still stored
            EXPECT_EQ(sample->getNumericData(1196), c.rate);
            EXPECT_EQ(sample->getNumericData(1197), c.pct);
            // The rate's entry has no value only when the rate is -1. A rate of 0 from a missing
            // input still has a value.
            EXPECT_EQ(sample->getNumericValueEntry(1196)->hasValue, c.rate == -1 ? 0 : 1);
        }
    }
}

TEST(HeapGrowth, StoredAgainAtEveryCalculation) {
    auto sample = make(56);
    set(*sample, {{1190, 1500}, {1191, 1000}, {1194, 60000}});
    sample->calculateRates(nullptr);
    sample->saveNumericData(1190, 2000);
    // On the second pass 1197 is worked out again from the new live count: (2000 - 1000) * 10000 /
    // 1000 = 10000.
    sample->calculateRates(nullptr);  // the base finds its rates done; growth is new
    EXPECT_EQ(sample->getNumericData(1197), 10000);
}

}  // namespace
