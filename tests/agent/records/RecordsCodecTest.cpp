// The collector record's bytes: the buffer's primitives, the golden frames both ways (the
// agent's encoder and decoder against the test peer's own writer), the null rules, extra
// fields, copies, and every kind of malformed payload.
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVEndSample.h"
#include "agent/records/ZEVRecordCreators.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/records/ZEVTransportableData.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "tests/agent/records/RecordDoubles.h"
#include "tests/agent/records/RecordsTestSupport.h"
#include "tests/support/WireBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

using namespace recordstest;
using zevtest::WireWriter;

namespace {

// gtest takes ownership of the environment and runs it before any test; holding the returned
// pointer in a namespace-scope constant makes the registration happen during static
// initialization.
const auto* const agentEnvironment = ::testing::AddGlobalTestEnvironment(new AgentEnvironment);

// Returns null when the decoder built one of the factory's own classes rather than the double. The
// unique_ptr keeps ownership, so the pointer is only valid while that record lives.
FixtureRecord* asFixture(const std::unique_ptr<ZEVTransportableData>& record) {
    return dynamic_cast<FixtureRecord*>(record.get());
}

// ---- buffer primitives -----------------------------------------------------------------------

TEST(BufferPrimitives, WritesBigEndianAtEveryWidth) {
    // Each case pairs a write on the agent's buffer with the same value written by the test's
    // independent WireWriter, so the test compares two separate encoders byte for byte.
    struct Case {
        const char* what;
        std::function<void(ZEVBuffer&)> write;
        std::function<void(WireWriter&)> expected;
    };
    // Two cases show limits of the input. "int keeps low 32 bits" writes 0x100000001 and expects
    // the four bytes of 1. "string stops at a zero byte" passes the literal as a plain C string,
    // so only "ab" reaches the field.
    const Case cases[] = {
        {"short", [](ZEVBuffer& b) { b.streamShortInt(0x1234); }, [](WireWriter& w) { w.u16(0x1234); }},
        {"short max", [](ZEVBuffer& b) { b.streamShortInt(0xFFFF); }, [](WireWriter& w) { w.u16(0xFFFF); }},
        {"int", [](ZEVBuffer& b) { b.streamInt(0x89ABCDEFUL); }, [](WireWriter& w) { w.u32(0x89ABCDEF); }},
        {"int keeps low 32 bits", [](ZEVBuffer& b) { b.streamInt(0x100000001UL); }, [](WireWriter& w) { w.u32(1); }},
        {"long -2", [](ZEVBuffer& b) { b.streamLong(-2); }, [](WireWriter& w) { w.i64(-2); }},
        {"long 2^32", [](ZEVBuffer& b) { b.streamLong(1LL << 32); }, [](WireWriter& w) { w.i64(1LL << 32); }},
        {"long min", [](ZEVBuffer& b) { b.streamLong(LLONG_MIN); }, [](WireWriter& w) { w.i64(LLONG_MIN); }},
        {"numeric field", [](ZEVBuffer& b) { b.streamIntField(-7, 5); }, [](WireWriter& w) { w.numeric(-7, 5); }},
        {"string field", [](ZEVBuffer& b) { b.streamStringField(6, "abc"); }, [](WireWriter& w) { w.string(6, "abc"); }},
        {"string stops at a zero byte", [](ZEVBuffer& b) { b.streamStringField(6, "ab\0cd"); },
         [](WireWriter& w) { w.string(6, "ab"); }},
        {"empty string", [](ZEVBuffer& b) { b.streamStringField(6, ""); }, [](WireWriter& w) { w.string(6, ""); }},
    };
    // Each case gets a fresh buffer so bytes from earlier cases never pile up. Comparing hex
    // strings makes a failure print readable bytes, and the case name is attached.
    for (const Case& c : cases) {
        ZEVBuffer buffer;
        c.write(buffer);
        WireWriter expected;
        c.expected(expected);
        EXPECT_EQ(zevtest::toHex(bytesOf(buffer)), zevtest::toHex(expected.bytes())) << c.what;
    }
    // Pins the WireWriter itself to big-endian: -2 must be FF..FE and 2^32 must be 00 00 00 01
    // followed by four zero bytes. Without these checks, both writers could agree on a wrong byte
    // order.
    EXPECT_EQ(zevtest::toHex(WireWriter().i64(-2).bytes()), "FF FF FF FF FF FF FF FE");
    EXPECT_EQ(zevtest::toHex(WireWriter().i64(1LL << 32).bytes()), "00 00 00 01 00 00 00 00");
}

// The reads must follow the write order exactly, because the buffer has no field tags apart from
// the type words inside string fields.
TEST(BufferPrimitives, ReadsWhatTheIndependentWriterWrote) {
    WireWriter w;
    // The first text is three bytes with a zero byte in the middle, written by length. The second
    // text is empty.
    w.u16(0xBEEF).u32(0xFEEDFACE).i64(-2).i32(-5).string(9, std::string("a\0b", 3)).string(10, "");
    auto buffer = bufferOf(w.bytes());
    EXPECT_EQ(buffer->getNextShortIntField(), 0xBEEF);
    EXPECT_EQ(buffer->getNextIntField(), 0xFEEDFACEUL);
    EXPECT_EQ(buffer->getNextLongField(), -2);
    // The raw i32 comes back through getNextKey, so keys are read as signed 32-bit values.
    EXPECT_EQ(buffer->getNextKey(), -5);
    // A string field opens with type word 2, then its key, its length and its bytes.
    EXPECT_EQ(buffer->getNextFieldType(), 2UL);
    EXPECT_EQ(buffer->getNextKey(), 9);
    // The text is read by its length, not up to a zero byte, so all three bytes survive, including
    // the embedded zero.
    RWCString text = buffer->getNextStringField();
    ASSERT_EQ(text.length(), 3u);
    EXPECT_EQ(std::string(text.data(), 3), std::string("a\0b", 3));
    EXPECT_EQ(buffer->getNextFieldType(), 2UL);
    EXPECT_EQ(buffer->getNextKey(), 10);
    // A zero-length text comes back as a null string, so an empty text and a missing text look the
    // same to readers.
    EXPECT_TRUE(buffer->getNextStringField().isNull());
    // Running out of bytes exactly at a field boundary reads as type 0, the end of a record, and
    // does not set the overrun flag.
    EXPECT_EQ(buffer->getNextFieldType(), 0UL);
    EXPECT_FALSE(buffer->overrun());
}

TEST(BufferPrimitives, ReadsPastTheEndAreCutShortAndMarked) {
    // Three bytes cannot hold a four-byte int. The read gives 0, sets overrun, and moves the
    // offset to the end, so the next type read also ends the record.
    auto shortInt = bufferOf(zevtest::fromHex("00 00 01"));
    EXPECT_EQ(shortInt->getNextIntField(), 0UL);
    EXPECT_TRUE(shortInt->overrun());
    EXPECT_EQ(shortInt->getReadOffset(), 3u);
    EXPECT_EQ(shortInt->getNextFieldType(), 0UL);

    // The text claims 100 bytes but only three follow. The read gives a null text rather than a
    // partial one.
    auto longText = bufferOf(WireWriter().u32(100).raw("abc").bytes());
    EXPECT_TRUE(longText->getNextStringField().isNull());
    EXPECT_TRUE(longText->overrun());

    // A length of 0xFFFFFFFF gives the same null text and overrun as the small case, so a length
    // near 4 GiB gets no different handling.
    auto hugeText = bufferOf(WireWriter().u32(0xFFFFFFFF).raw("abc").bytes());
    EXPECT_TRUE(hugeText->getNextStringField().isNull());
    EXPECT_TRUE(hugeText->overrun());

    // Seven bytes cannot hold the eight-byte long, so the read gives 0 and sets overrun.
    auto cutLong = bufferOf(zevtest::fromHex("01 02 03 04 05 06 07"));
    EXPECT_EQ(cutLong->getNextLongField(), 0);
    EXPECT_TRUE(cutLong->overrun());
}

// A text past the buffer's bound, wherever it stands in a run of fields: a look over the run,
// its fields taken at once and the same fields read one by one all keep the same bytes of
// each text and count the same bytes passed over.
TEST(BufferPrimitives, BoundedTextsAreCutAndCountedWhereverTheyStand) {
    // Texts longer than Limit are cut to their first Limit bytes, and the rest is skipped rather
    // than left in the buffer.
    constexpr std::size_t Limit = 16;
    // The runs cover no text, a short one, exactly Limit, one byte over, a long text in the
    // middle, a long text first, and a zero-length text between others.
    const std::vector<std::vector<std::size_t>> runs = {
        {}, {3}, {Limit}, {Limit + 1}, {3, Limit, 5}, {3, 40, 7}, {40, 3}, {3, 5, Limit + 9, 0, 100},
    };
    for (const std::vector<std::size_t>& lengths : runs) {
        SCOPED_TRACE(::testing::PrintToString(lengths));
        WireWriter writer;
        // A numeric field before the run and after each text means a miscounted skip would misread
        // the next field.
        writer.numeric(1, 7);
        std::size_t keptRoom = 0;
        std::size_t passedOver = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            writer.string(static_cast<std::int32_t>(10 + i), std::string(lengths[i], static_cast<char>('a' + i)));
            writer.numeric(static_cast<std::int32_t>(30 + i), static_cast<std::int64_t>(i));
            // For run {3, 40, 7}, keptRoom is (3+1)+(16+1)+(7+1) = 29 and passedOver is 40-16 =
            // 24. Each text adds one byte beyond its kept length.
            keptRoom += std::min(lengths[i], Limit) + 1;
            passedOver += lengths[i] > Limit ? lengths[i] - Limit : 0;
        }
        const zevtest::Bytes bytes = writer.bytes();

        // First path: scan the whole run, take all its fields at once, then visit them with
        // forEachField.
        auto whole = bufferOf(bytes);
        // The limit is set before scanning and taking, so the scan's count and the taken texts use
        // the same bound.
        whole->limitTexts(Limit);
        EXPECT_EQ(whole->scanFields().textBytes, keptRoom);
        ZEVBuffer::FieldRun run;
        ASSERT_TRUE(whole->takeFields(run));
        std::vector<std::string> taken;
        ZEVBuffer::forEachField(run, [&](unsigned long type, int, long long, const char* text, std::size_t length) {
            if (type == ZEVBuffer::StringField) taken.emplace_back(text, length);
        });
        // The skipped bytes are counted, and the offset still reaches the end of the payload. This
        // shows cut bytes are passed over and the following fields stay aligned.
        EXPECT_EQ(whole->textBytesCut(), passedOver);
        EXPECT_EQ(whole->getReadOffset(), bytes.size());

        // Second path: the same bytes and limit, read one field at a time with nextField. It must
        // give the same texts and the same cut count, with no overrun.
        auto stepwise = bufferOf(bytes);
        stepwise->limitTexts(Limit);
        std::vector<std::string> read;
        ZEVBuffer::Field field;
        while (stepwise->nextField(field))
            if (field.type == ZEVBuffer::StringField) read.emplace_back(field.text, field.length);
        EXPECT_FALSE(stepwise->overrun());
        EXPECT_EQ(stepwise->textBytesCut(), passedOver);

        // Each kept text is its first min(length, Limit) copies of its own letter. The stepwise
        // reading must match the taken one exactly.
        ASSERT_EQ(taken.size(), lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i)
            EXPECT_EQ(taken[i], std::string(std::min(lengths[i], Limit), static_cast<char>('a' + i))) << i;
        EXPECT_EQ(read, taken);
    }
}

// Data can be written without a connection. send then reports 0 and leaves the connection null.
TEST(BufferPrimitives, UnboundBufferSendsNothingAndReportsOk) {
    ZEVBuffer buffer;
    buffer.streamInt(1);
    EXPECT_EQ(buffer.send(), 0u);
    EXPECT_EQ(buffer.getConnection(), nullptr);
}

// ---- golden frames both ways -----------------------------------------------------------------

struct GoldenCase {
    // Used as the key for both goldenFrame and goldenPayload, so it must match a stored golden
    // name.
    const char* name;
    std::function<void(WireWriter&)> wire;                     // the peer's own encoding
    std::function<FixtureRecord*()> record;                    // the agent's record
    std::function<void(ZEVTransportableData&)> checkDecoded;   // what the agent decodes
    // Decoded into the factory's own class (end marker, abbreviation), which re-encodes
    // with its own time and interval, so only the fields are compared.
    bool builtIn = false;
};

// Each case describes one record three ways: the peer's bytes, the agent's record, and the checks
// on what decoding gives back.
std::vector<GoldenCase> goldenCases() {
    using T = ZEVTransportableData;
    return {
        {"request-example", [](WireWriter& w) { w.header(0, 1, 2).numeric(13, 5).string(6, "abc"); },
         [] {
             // ExampleRequest carries numeric key 13 and string key 6. With 13 = 5 and 6 = "abc",
             // the payload is the 8-byte header, a 16-byte numeric field and a 15-byte string
             // field.
             auto* r = fixtures::makeRecord(T::Request, fixtures::ExampleRequest);
             r->set(13, 5);
             r->set(6, std::string("abc"));
             return r;
         },
         [](ZEVTransportableData& r) {
             EXPECT_EQ(r.getNumericData(13), 5);
             EXPECT_EQ(std::string(r.getStringData(6).data()), "abc");
         }},
        {"end-marker", [](WireWriter& w) { w.header(0, 2, 998); },
         [] { return fixtures::makeRecord(T::Sample, fixtures::EndSample); },
         [](ZEVTransportableData& r) {
             // The factory builds its own end-marker class. Key 13 is missing from the wire, so it
             // reads as -1, the sample null.
             ASSERT_NE(dynamic_cast<ZEVEndSample*>(&r), nullptr);
             EXPECT_EQ(r.getNumericData(13), -1);
         },
         true},
        {"end-marker-with-correlator", [](WireWriter& w) { w.header(0, 2, 998).numeric(13, 7); },
         [] {
             auto* r = fixtures::makeRecord(T::Sample, fixtures::EndSample);
             r->set(13, 7);
             return r;
         },
         [](ZEVTransportableData& r) {
             ASSERT_NE(dynamic_cast<ZEVEndSample*>(&r), nullptr);
             EXPECT_EQ(r.getNumericData(13), 7);
         },
         true},
        {"abbreviation-sample",
         [](WireWriter& w) {
             // Key 20 is written but checkDecoded does not test it, since the built-in class sets
             // its own value there.
             w.header(0, 2, 59).numeric(20, 1152882309000LL).numeric(21, 60000).numeric(4, 4242);
             w.string(1020, "com.example.shop.OrderServlet.doGet").string(1021, "#17");
         },
         [] {
             auto* r = fixtures::makeRecord(T::Sample, fixtures::AbbreviationSample);
             r->set(20, 1152882309000LL);
             r->set(21, 60000);
             r->set(4, 4242);
             r->set(1020, std::string("com.example.shop.OrderServlet.doGet"));
             r->set(1021, std::string("#17"));
             return r;
         },
         [](ZEVTransportableData& r) {
             ASSERT_NE(dynamic_cast<ZEVStringAbbreviationSample*>(&r), nullptr);
             EXPECT_EQ(r.getNumericData(21), 60000);
             EXPECT_EQ(r.getNumericData(4), 4242);
             EXPECT_EQ(std::string(r.getStringData(1020).data()), "com.example.shop.OrderServlet.doGet");
             EXPECT_EQ(std::string(r.getStringData(1021).data()), "#17");
         },
         true},
        {"sample-values", [](WireWriter& w) { w.header(0, 2, 14).numeric(301, 0).numeric(302, -2).numeric(303, 1LL << 32); },
         [] {
             // Key 300 is set to -1, the sample null, so the encoder leaves it out of the wire.
             // Key 301 = 0 is kept because samples drop only -1, and key 303 = 2^32 needs all
             // eight value bytes.
             auto* r = fixtures::makeRecord(T::Sample, fixtures::ValuesSample);
             r->set(300, -1);
             r->set(301, 0);
             r->set(302, -2);
             r->set(303, 1LL << 32);
             return r;
         },
         [](ZEVTransportableData& r) {
             // Key 300 was never on the wire, so it reads as -1 from FixtureRecord's sample
             // nullValue.
             EXPECT_EQ(r.getNumericData(300), -1);
             EXPECT_EQ(r.getNumericData(301), 0);
             EXPECT_EQ(r.getNumericData(302), -2);
             EXPECT_EQ(r.getNumericData(303), 1LL << 32);
         }},
    };
}

// frame() is the payload preceded by its four-byte length, so this compares whole frames, prefix
// included.
TEST(GoldenFrames, PeerWriterMatchesEveryGoldenFrame) {
    for (const GoldenCase& c : goldenCases()) {
        WireWriter w;
        c.wire(w);
        EXPECT_EQ(zevtest::toHex(w.frame()), zevtest::toHex(goldenFrame(c.name))) << c.name;
    }
    // The request example is the one whose every byte is given: 39 payload bytes.
    EXPECT_EQ(goldenFrame("request-example").size(), 4u + 39u);
    // 0x27 is 39, the payload length alone, which is 8 + 16 + 15 from the request example's
    // header, numeric field and string field.
    EXPECT_EQ(zevtest::toHex(Bytes(goldenFrame("request-example").begin(), goldenFrame("request-example").begin() + 4)),
              "00 00 00 27");
}

// encode gives the payload without the length prefix, so it is compared with goldenPayload rather
// than goldenFrame.
TEST(GoldenFrames, AgentEncodesEachRecordToItsGoldenPayload) {
    for (const GoldenCase& c : goldenCases()) {
        std::unique_ptr<FixtureRecord> record(c.record());
        EXPECT_EQ(zevtest::toHex(encode(*record)), zevtest::toHex(goldenPayload(c.name))) << c.name;
    }
}

// Decoding runs through the registered creators and the sample factory, so each kind in the golden
// cases must already be registered.
TEST(GoldenFrames, AgentDecodesEachGoldenPayloadAndEncodesItBack) {
    for (const GoldenCase& c : goldenCases()) {
        SCOPED_TRACE(c.name);
        auto record = decode(goldenPayload(c.name));
        ASSERT_NE(record, nullptr);
        // builtIn cases must come back as the factory's own classes, and the others as
        // FixtureRecord.
        EXPECT_EQ(asFixture(record) == nullptr, c.builtIn);
        c.checkDecoded(*record);
        // Every golden header carries encoding 0.
        EXPECT_EQ(record->getIncomingEncoding(), 0);
        // Only records that decode into the double must re-encode to the same bytes; built-in
        // classes write their own time and interval.
        if (!c.builtIn) {
            EXPECT_EQ(zevtest::toHex(encode(*record)), zevtest::toHex(goldenPayload(c.name)));
        }
        // And the peer's strict reader accepts what the agent wrote.
        EXPECT_TRUE(zevtest::parseRecord(encode(*record)).has_value());
    }
}

// For a request, 0, the empty text and -1 would all count as null in the record's own fields.
// Extra fields are still sent whatever their value.
TEST(GoldenFrames, ExtraFieldsGoLastInTheSetsOrderWhateverTheirValue) {
    // PollRequest carries only numeric key 13, so every extra key is one the class does not carry.
    std::unique_ptr<FixtureRecord> poll(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::PollRequest));
    poll->set(13, 9);
    ZEVKeyValueSet extras;
    extras.defineKeyValuePair(700, 0LL);
    extras.defineKeyValuePair(701, "");
    extras.defineKeyValuePair(702, -1LL);
    extras.defineKeyValuePair(1006, "WebContainer");
    poll->save(extras);

    WireWriter w;
    // The record's own field goes first, then the extras in the set's own order, which is not the
    // order they were defined in.
    w.header(0, 1, 1).numeric(13, 9).string(1006, "WebContainer").numeric(700, 0).string(701, "").numeric(702, -1);
    EXPECT_EQ(zevtest::toHex(w.frame()), zevtest::toHex(goldenFrame("request-extra-fields")));
    EXPECT_EQ(zevtest::toHex(encode(*poll)), zevtest::toHex(goldenPayload("request-extra-fields")));

    // Received, the same fields all go to the class one by one; the record keeps what it
    // carries and gets no extra fields of its own.
    auto decoded = decode(goldenPayload("request-extra-fields"));
    // The decoder has no separate path for extra fields: all five go through saveNumericData or
    // saveStringData.
    ASSERT_NE(decoded, nullptr);
    FixtureRecord* fixture = asFixture(decoded);
    // The double records every field it is handed, including the four keys it drops because it
    // does not carry them.
    std::vector<std::pair<char, int>> expectedSeen = {{'n', 13}, {'s', 1006}, {'n', 700}, {'s', 701}, {'n', 702}};
    EXPECT_EQ(fixture->seen, expectedSeen);
    // Nothing the decoder reads ends up as an extra field, so re-encoding gives back only key 13.
    EXPECT_EQ(decoded->getExtraFields(), nullptr);
    EXPECT_EQ(decoded->getNumericData(13), 9);
    EXPECT_EQ(zevtest::toHex(encode(*decoded)), zevtest::toHex(WireWriter().header(0, 1, 1).numeric(13, 9).bytes()));
}

// ---- null rules ---------------------------------------------------------------------------------

TEST(NullRules, RequestsDropZeroSamplesDropMinusOneEmptyTextsAreNeverSent) {
    using T = ZEVTransportableData;
    // Each case fills a fresh record of the given type and kind and gives the exact bytes expected
    // from the encoder.
    struct Case {
        const char* what;
        T::_DataType type;
        unsigned long kind;
        std::function<void(FixtureRecord&)> fill;
        std::function<void(WireWriter&)> expected;
    };
    // The null rule depends on the data type. Requests drop 0 and keep -1, samples drop -1 and
    // keep 0, and an empty text is dropped in either case.
    const Case cases[] = {
        {"request 0 is absent", T::Request, fixtures::ExampleRequest, [](FixtureRecord& r) { r.set(13, 0); },
         [](WireWriter& w) { w.header(0, 1, 2); }},
        {"request -1 is present", T::Request, fixtures::ExampleRequest, [](FixtureRecord& r) { r.set(13, -1); },
         [](WireWriter& w) { w.header(0, 1, 2).numeric(13, -1); }},
        {"request empty text is absent", T::Request, fixtures::ExampleRequest,
         [](FixtureRecord& r) { r.set(6, std::string()); }, [](WireWriter& w) { w.header(0, 1, 2); }},
        {"sample -1 is absent", T::Sample, fixtures::EndSample, [](FixtureRecord& r) { r.set(13, -1); },
         [](WireWriter& w) { w.header(0, 2, 998); }},
        {"sample 0 is present", T::Sample, fixtures::EndSample, [](FixtureRecord& r) { r.set(13, 0); },
         [](WireWriter& w) { w.header(0, 2, 998).numeric(13, 0); }},
        {"all null: header, then the extra fields", T::Request, fixtures::ExampleRequest,
         [](FixtureRecord& r) {
             // None of the record's own fields are set, yet extras holding null values are still
             // written after the header.
             ZEVKeyValueSet extras;
             extras.defineKeyValuePair(5, 0LL);
             extras.defineKeyValuePair(6, "");
             r.save(extras);
         },
         [](WireWriter& w) { w.header(0, 1, 2).numeric(5, 0).string(6, ""); }},
    };
    // Each case builds a new record so values set in one case never leak into the next.
    for (const Case& c : cases) {
        std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(c.type, c.kind));
        c.fill(*record);
        WireWriter expected;
        c.expected(expected);
        EXPECT_EQ(zevtest::toHex(encode(*record)), zevtest::toHex(expected.bytes())) << c.what;
    }
}

// The arrays follow the class's key lists in order, not only the keys that were set.
TEST(NullRules, DataArraysCarryEveryKeyInOrder) {
    std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(ZEVTransportableData::Sample, fixtures::AbbreviationSample));
    record->set(21, 60000);
    record->set(1021, std::string("#17"));
    int numericCount = 0, stringCount = 0;
    int* numericKeys = nullptr;
    long long* numericValues = nullptr;
    int* stringKeys = nullptr;
    RWCString* stringValues = nullptr;
    // Unset numeric keys 20 and 4 come back as -1, the sample null, and unset text 1020 comes back
    // null. getDataArrays allocates the arrays, and freeDataArrays releases them using the same
    // counts.
    record->getDataArrays(numericCount, stringCount, &numericKeys, &numericValues, &stringKeys, &stringValues);
    ASSERT_EQ(numericCount, 3);
    ASSERT_EQ(stringCount, 2);
    EXPECT_EQ((std::vector<int>(numericKeys, numericKeys + 3)), (std::vector<int>{20, 21, 4}));
    EXPECT_EQ((std::vector<long long>(numericValues, numericValues + 3)), (std::vector<long long>{-1, 60000, -1}));
    EXPECT_EQ((std::vector<int>(stringKeys, stringKeys + 2)), (std::vector<int>{1020, 1021}));
    EXPECT_TRUE(stringValues[0].isNull());
    EXPECT_EQ(std::string(stringValues[1].data()), "#17");
    ZEVTransportableData::freeDataArrays(numericCount, stringCount, numericKeys, numericValues, stringKeys,
                                         stringValues);
}

// ---- the base record, copies and clones ------------------------------------------------------

TEST(TransportableRecord, BaseAnswersItsDefaults) {
    // The base record reports the Transportable type and its own isA value. It reads 0 for numeric
    // keys and null for texts.
    ZEVTransportableData base;
    EXPECT_EQ(base.isA(), 32757u);
    EXPECT_EQ(base.getDataType(), ZEVTransportableData::Transportable);
    EXPECT_EQ(base.getNumericData(13), 0);
    EXPECT_TRUE(base.getStringData(6).isNull());
    // Only the four bytes of encoding and data type are written, both zero, with no kind word
    // after them.
    EXPECT_EQ(zevtest::toHex(encode(base)), "00 00 00 00");
    std::unique_ptr<ZEVTransportableData> copy(base.clone());
    EXPECT_EQ(copy->isA(), 32757u);
    EXPECT_EQ(copy->getExtraFields(), nullptr);
}

// The clone must hold its own copy of the extra fields: a different pointer that encodes the same
// bytes.
TEST(TransportableRecord, ClonesAndAssignmentsCopyTheExtraFieldsDeeply) {
    std::unique_ptr<FixtureRecord> withExtras(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::PollRequest));
    ZEVKeyValueSet extras;
    extras.defineKeyValuePair(700, 3LL);
    extras.defineKeyValuePair(1006, "x");
    withExtras->save(extras);

    std::unique_ptr<ZEVTransportableData> clone(withExtras->clone());
    ASSERT_NE(clone->getExtraFields(), nullptr);
    EXPECT_NE(clone->getExtraFields(), withExtras->getExtraFields());
    EXPECT_EQ(encode(*clone), encode(*withExtras));

    // Replacing the original's extra fields leaves the clone's as they were.
    ZEVKeyValueSet other;
    // Saving a new set on the original replaces its extras. The clone keeps the old ones, so the
    // two encodings now differ.
    other.defineKeyValuePair(5, 1LL);
    withExtras->save(other);
    EXPECT_NE(encode(*clone), encode(*withExtras));

    std::unique_ptr<FixtureRecord> plain(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::PollRequest));
    // Assigning through the base part from a record with no extras must drop the extras that were
    // there before.
    static_cast<ZEVTransportableData&>(*withExtras) = *plain;
    EXPECT_EQ(withExtras->getExtraFields(), nullptr);
}

// ---- received records: encodings, unknown kinds, malformed payloads ---------------------------

TEST(ReceivedRecords, ForeignEncodingIsKeptAndTextsPassUnchangedWithTheirTrace) {
    // The header declares encoding 5. Both texts go through translation, and the numeric field
    // does not.
    WireWriter w;
    w.header(5, 2, 59).string(1020, "com.example.A").string(1021, "#1").numeric(21, 60);
    std::unique_ptr<ZEVTransportableData> record;
    std::vector<TAV6_CapturedLine> lines;
    {
        // This scope turns on the component's trace with these flags and captures its lines.
        // Closing the scope ends both before the checks run.
        TraceFlags detail("ZEVCTRAN", 0x90);
        TAV6_Capture capture;
        record = decode(w.bytes());
        lines = capture.lines();
    }
    ASSERT_NE(record, nullptr);
    // The incoming encoding is kept as received, while the outgoing encoding stays 0.
    EXPECT_EQ(record->getIncomingEncoding(), 5);
    EXPECT_EQ(record->getOutgoingEncoding(), 0);
    EXPECT_EQ(std::string(record->getStringData(1020).data()), "com.example.A");
    // Two texts give two translation lines, each with an original and a translated line. The text
    // itself is unchanged.
    EXPECT_EQ(countLines(lines, {"ZEVCTRAN translated string from 5 to 0"}), 2u);
    EXPECT_EQ(countLines(lines, {"Original String"}), 2u);
    EXPECT_EQ(countLines(lines, {"Translated String"}), 2u);
}

// offsetAfter records how far the reader got before giving up, which shows that no field after the
// header was read.
TEST(ReceivedRecords, UnknownKindsGiveNullWithoutReadingAField) {
    struct Case {
        const char* what;
        Bytes payload;
        std::size_t offsetAfter;
        std::size_t undefinedRequestLines;
    };
    // The data type is rejected after the first four header bytes. Unknown kinds are rejected
    // after the full eight-byte header. Only an unknown request kind writes a trace line; unknown
    // sample types are silent.
    const Case cases[] = {
        {"data type 3", WireWriter().header(0, 3, 2).numeric(13, 1).bytes(), 4, 0},
        {"data type 0", WireWriter().header(0, 0, 2).bytes(), 4, 0},
        {"sample type 60", WireWriter().header(0, 2, 60).numeric(13, 1).bytes(), 8, 0},
        {"sample type 15", WireWriter().header(0, 2, 15).bytes(), 8, 0},
        {"sample type 12, a class no one registered", WireWriter().header(0, 2, 12).numeric(2, 7).bytes(), 8, 0},
        {"sample type 2^32 - 1", WireWriter().header(0, 2, 0xFFFFFFFFUL).numeric(2, 7).bytes(), 8, 0},
        {"request type 77", WireWriter().header(0, 1, 77).numeric(13, 1).bytes(), 8, 1},
    };
    for (const Case& c : cases) {
        auto buffer = bufferOf(c.payload);
        TAV6_Capture capture;
        // buildFromBuffer is called directly so the buffer's read offset can be checked
        // afterwards.
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
        EXPECT_EQ(record, nullptr) << c.what;
        EXPECT_EQ(buffer->getReadOffset(), c.offsetAfter) << c.what;
        EXPECT_EQ(countLines(capture.lines(), {"Undefined RequestType received"}), c.undefinedRequestLines) << c.what;
    }
}

TEST(ReceivedRecords, MalformedPayloadsGiveNull) {
    // A valid request-example header is shared by the cases that fail only in their fields.
    const Bytes header = WireWriter().header(0, 1, 2).bytes();
    auto withHeader = [&](const Bytes& tail) { return zevtest::concat({header, tail}); };
    struct Case {
        const char* what;
        Bytes payload;
    };
    // The "good field, then a cut one" case shows that one valid field does not save a record
    // whose later field is cut. No partial record comes back.
    const Case cases[] = {
        {"empty payload", {}},
        {"two bytes", zevtest::fromHex("00 00")},
        {"seven bytes of header", zevtest::fromHex("00 00 00 01 00 00 00")},
        {"field type word cut", withHeader(zevtest::fromHex("00 00"))},
        {"field cut inside its key", withHeader(zevtest::fromHex("00 00 00 01 00 00"))},
        {"numeric field cut inside its value", withHeader(zevtest::fromHex("00 00 00 01 00 00 00 0D 00 00 00 00"))},
        {"string length cut", withHeader(zevtest::fromHex("00 00 00 02 00 00 00 06 00 00"))},
        {"string length beyond the payload", withHeader(WireWriter().u32(2).i32(6).u32(100).raw("abc").bytes())},
        {"string length near 4 GiB", withHeader(WireWriter().u32(2).i32(6).u32(0xFFFFFFFF).raw("abc").bytes())},
        {"good field, then a cut one", withHeader(WireWriter().numeric(13, 5).u32(1).i32(13).u32(0).bytes())},
        {"field type 7 with a length beyond the payload", withHeader(WireWriter().u32(7).i32(6).u32(50).bytes())},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.payload), nullptr) << c.what;
}

TEST(ReceivedRecords, OddButWellFormedPayloadsDecodeAsTheLayoutSays) {
    // A field type other than 1 is read as a string field.
    auto typeSeven = decode(WireWriter().header(0, 1, 2).u32(7).i32(6).u32(3).raw("xyz").numeric(13, 4).bytes());
    // The numeric field after the type-7 field still decodes, so the string's length was honoured.
    ASSERT_NE(typeSeven, nullptr);
    EXPECT_EQ(std::string(typeSeven->getStringData(6).data()), "xyz");
    EXPECT_EQ(typeSeven->getNumericData(13), 4);

    // A field-type word of 0 ends the record, whatever follows it.
    auto zeroType = decode(WireWriter().header(0, 1, 2).numeric(13, 4).u32(0).raw("trailing junk").bytes());
    // Bytes after the zero type word are never read, so only key 13 reaches the class.
    ASSERT_NE(zeroType, nullptr);
    EXPECT_EQ(zeroType->getNumericData(13), 4);
    std::vector<std::pair<char, int>> justOne = {{'n', 13}};
    EXPECT_EQ(asFixture(zeroType)->seen, justOne);

    // The header alone is a record without fields; a string of length 0 is an empty text.
    auto headerOnly = decode(WireWriter().header(0, 1, 2).bytes());
    // The header alone decodes to a record whose class was handed no fields.
    ASSERT_NE(headerOnly, nullptr);
    EXPECT_TRUE(asFixture(headerOnly)->seen.empty());
    auto emptyText = decode(WireWriter().header(0, 1, 2).string(6, "").bytes());
    ASSERT_NE(emptyText, nullptr);
    // A stored empty text reads back as null, the same as a text that was never sent.
    EXPECT_TRUE(emptyText->getStringData(6).isNull());

    // Keys the class does not carry are handed over and dropped; a repeated key keeps the last.
    auto repeated = decode(WireWriter().header(0, 1, 2).numeric(13, 1).numeric(99, 2).numeric(13, 3).bytes());
    // Key 13 appears twice, so each save overwrites the last and 3 wins. Key 99 is not carried, so
    // it reads as 0, the request null.
    ASSERT_NE(repeated, nullptr);
    EXPECT_EQ(repeated->getNumericData(13), 3);
    EXPECT_EQ(repeated->getNumericData(99), 0);
    // All three fields are handed to the class, including the dropped one.
    EXPECT_EQ(asFixture(repeated)->seen.size(), 3u);
}

// Registering kind 40 makes it decode, and registering null removes it again, so later tests see
// the table as it was.
TEST(ReceivedRecords, RegistrationTableDecidesWhichKindsDecode) {
    const Bytes payload = WireWriter().header(0, 1, 40).numeric(13, 2).bytes();
    EXPECT_EQ(decode(payload), nullptr);
    // The lambda captures nothing, so it converts to the plain function pointer that the table
    // stores.
    auto creator = [](unsigned long kind) -> ZEVTransportableData* {
        return new FixtureRecord(ZEVTransportableData::Request, kind, {13}, {});
    };
    // Registration returns the creator it replaced: null here, and the test's creator when it is
    // unregistered.
    EXPECT_EQ(ZEVRecordCreators::registerRequestCreator(40, creator), nullptr);
    auto record = decode(payload);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(asFixture(record)->kind(), 40u);
    EXPECT_EQ(record->getNumericData(13), 2);
    EXPECT_NE(ZEVRecordCreators::registerRequestCreator(40, nullptr), nullptr);
    EXPECT_EQ(decode(payload), nullptr);
}

TEST(ReceivedRecords, SampleFactoryDecidesWhichSampleTypesDecode) {
    const Bytes payload = WireWriter().header(0, 2, 12).numeric(300, 2).bytes();
    EXPECT_EQ(decode(payload), nullptr);
    auto creator = []() -> ZEVSample* { return new FixtureRecord(ZEVTransportableData::Sample, 12, {300}, {}); };
    // Resetting type 12 to null afterwards stops this class from leaking into other tests.
    ASSERT_EQ(ZEVSample::registerSampleClass(12, creator), 1);
    auto record = decode(payload);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(asFixture(record)->kind(), 12u);
    EXPECT_EQ(record->getNumericData(300), 2);
    ASSERT_EQ(ZEVSample::registerSampleClass(12, nullptr), 1);
    EXPECT_EQ(decode(payload), nullptr);
    // Types the factory keeps for its own classes, or that have none, take no registration.
    EXPECT_EQ(ZEVSample::registerSampleClass(998, creator), 0);
    EXPECT_EQ(ZEVSample::registerSampleClass(15, creator), 0);
}

TEST(TransportableRecord, DumpToLogWritesTheEncodedBytesUnderItsTitle) {
    // The text holds printf conversion characters, to check that the dump never uses record data
    // as a format.
    std::unique_ptr<FixtureRecord> record(fixtures::makeRecord(ZEVTransportableData::Request, fixtures::ExampleRequest));
    record->set(13, 5);
    record->set(6, std::string("%s%n%x"));
    // The component's trace flags are off, yet the dump still writes its lines.
    TraceFlags quiet("ZEVCTRAN", 0);
    TAV6_Capture capture;
    record->dumpToLog();
    // The 42 bytes are an 8-byte header, a 16-byte numeric field and an 18-byte string field. At
    // 16 bytes per data line, they fill lines starting at 0000, 0010 and 0020.
    auto lines = capture.lines();
    EXPECT_EQ(countLines(lines, {"Contents of ZEVTransportableData at"}), 1u);
    // The record's bytes, texts holding % included, are data: they show up, never as formats.
    // 42 bytes: three data lines.
    for (const char* offset : {"0000-", "0010-", "0020-"}) EXPECT_EQ(countLines(lines, {offset}), 1u) << offset;
    // The pattern, with each percent sign doubled, must match exactly one line of the dump.
    EXPECT_EQ(countLines(lines, {"%%s%%n%%x"}), 1u);
}

}  // namespace
