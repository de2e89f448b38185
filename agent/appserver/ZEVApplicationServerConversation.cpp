// The two exchanges of a server with its data collector: a request answered by one
// response, and a poll answered by a stream of samples that ends with the end marker; and
// the poll that one anchor asks for. The callers hold the connection's lock.
#include "agent/appserver/ZEVApplicationServerBase.h"

#include "agent/anchors/ZEVMethodAnchor.h"
#include "agent/anchors/ZEVMethodSummaryAnchor.h"
#include "agent/anchors/ZEVThreadAnchor.h"
#include "agent/appserver/ZEVPollFiling.h"
#include "agent/protocol/ZEVPollRequest.h"
#include "agent/protocol/ZEVResponse.h"
#include "agent/records/ZEVBuffer.h"
#include "agent/records/ZEVSocketConnection.h"
#include "agent/records/ZEVStringAbbreviationSample.h"
#include "agent/runtime/ZEVAtScopeEnd.h"
#include "agent/runtime/ZEVKeyValueSet.h"
#include "agent/runtime/ZEVTrace.h"
#include "agent/samples/workload/ZEVMessageSample.h"
#include "platform/rw/RWCollection.h"

#include <chrono>
#include <memory>

// Runs this server's two exchanges with its data collector over a socket connection, and turns an
// anchor into the poll that asks for its samples. sendRequestToProfiler sends one request and,
// when asked to, waits for one response whose correlator must match. collectDataFromProfilerSocket
// sends a poll and reads records until the end sample. It answers pings, handles control samples
// itself and hands every other sample to the caller's collection. takeSampleFromProfiler builds
// the poll from the PollRows table through profilerPollMask and passes it on to
// obtainSamplesFromProfiler.
ZEV_TRACE_UNIT("ZEVSACNV");

namespace {

// What a poll for an anchor selects besides its mask.
enum Selection { SelectNothing = 0, SelectThread = 1, SelectClass = 2, SelectMethod = 4 };

// The poll bits and selection values of anchor sample types; every other type has none.
struct PollRow {
    // Inclusive range of the sample types the row covers; a row for a single type has firstType
    // equal to lastType.
    int firstType;
    int lastType;
    // Poll bits the row's types ask for, before profilerPollMask narrows them to what is being
    // collected.
    unsigned long long bits;
    // An OR of Selection values that tells takeSampleFromProfiler which of thread id, class name
    // and method name to put in the poll.
    int selection;
};
// Rows are searched in order and the first whose range holds the type is used; for example, type
// 40 lies in 38..47 and gets 0x100000 with no selection.
const PollRow PollRows[] = {
    {10, 10, 0x200, SelectThread},
    {11, 11, 0x400, SelectThread | SelectClass | SelectMethod},
    {37, 37, 0x400, SelectClass | SelectMethod},
    {12, 12, 0x800, SelectThread | SelectClass | SelectMethod},
    {13, 13, 0x1000, SelectClass},
    {14, 14, 0x2000, SelectNothing},
    {53, 54, 0x2000, SelectNothing},
    {31, 36, 0x100000, SelectNothing},
    {38, 47, 0x100000, SelectNothing},
    {55, 55, 0x100000, SelectNothing},
    {57, 57, 0x100000, SelectNothing},
    {63, 66, 0x100000, SelectNothing},
    {76, 79, 0x100000, SelectNothing},
    {56, 56, 0x400000, SelectNothing},
    {58, 58, 0x800000, SelectNothing},
    {61, 61, 0x1000000, SelectNothing},
    {62, 62, 0x2000000, SelectNothing},
    {ZEVSample::FullPollQuerySampleType, ZEVSample::FullPollQuerySampleType,
     ZEVApplicationServerBase::BackgroundPollBits, SelectNothing},
};

// Linear scan of PollRows; it returns null for a type that no row covers, and every caller treats
// that as no bits and no selection.
const PollRow* pollRowOf(int sampleType) {
    for (const PollRow& row : PollRows)
        if (sampleType >= row.firstType && sampleType <= row.lastType) return &row;
    return nullptr;
}

// These constants name bits that also appear in PollRows: 0x100000 is the workload rows' bit,
// 0x2000 is the bit of types 14, 53 and 54, and the heap bits are those of types 56, 58 and 61.
const unsigned long long WorkloadBit = 0x100000;
const unsigned long long GCBit = 0x2000;
const unsigned long long HeapAnalysisBits = 0x400000 | 0x800000 | 0x1000000;

// Sample keys of a profiler error: the collector's code and its text.
const int ProfilerErrorCodeKey = 360;
const int ProfilerErrorTextKey = 361;
const int EnvironmentSampleType = 55;

// Yields null both for a missing record and for one that is not a request, so callers can test the
// result alone.
ZEVRequest* asRequest(ZEVTransportableData* record) {
    return record && record->getDataType() == ZEVTransportableData::Request ? static_cast<ZEVRequest*>(record)
                                                                              : nullptr;
}

}  // namespace

unsigned long long ZEVApplicationServerBase::getPollBitsForSampleType(int sampleType) {
    const PollRow* row = pollRowOf(sampleType);
    return row ? row->bits : 0;
}

// Returns 0 on success, otherwise a return code. Data and text are cleared first and are filled
// only from a response that is not OK or whose correlator differs from the request's.
unsigned ZEVApplicationServerBase::sendRequestToProfiler(ZEVSocketConnection* connection, const ZEVRequest& request,
                                                         int timeout, _ResponseExpectation expectation,
                                                         long long* data, RWCString* text) {
    ZEV_ENTRY("ZEVApplicationServerBase::sendRequestToProfiler", ZEV_PUBLIC);
    if (data) *data = 0;
    if (text) *text = "";
    if (!connection) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::UnableTransmitRequestSocketInterfaceClosed));
    unsigned rc = request.send(*connection);
    // Without ResponseExpected, the send result is the whole answer, so no read is made.
    if (rc != 0 || expectation != ResponseExpected) ZEV_RETURN(rc);
    ZEVReturnCode received;
    std::unique_ptr<ZEVBuffer> buffer(connection->receive(received, timeout, ZEVSocketConnection::NoTimeoutMessage));
    if (received.bad()) ZEV_RETURN(static_cast<unsigned>(received));
    // A read that brings nothing is no answer either.
    if (!buffer) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::TheSocketRequestTimed));
    // The record is owned here and freed on return; reply and response only borrow it.
    std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
    ZEVRequest* reply = asRequest(record.get());
    const ZEVResponse* response = reply && reply->getRequestType() == ZEVRequest::Response
                                      ? dynamic_cast<const ZEVResponse*>(reply)
                                      : nullptr;
    if (!response) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::InvalidOrUnsupportedDataReceivedSocketConnection));
    // A well-formed response that belongs to another request counts as invalid, just like one
    // reporting failure, and its data is still handed back.
    if (!response->OK() || response->getCorrelatorId() != request.getCorrelatorId()) {
        if (data) *data = response->getResponseData();
        if (text) *text = response->getResponseDataString();
        ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::AnInvalidResponseReceivedSocketConnection));
    }
    ZEV_RETURN(0u);
}

// Adds to the server-wide count of dropped text bytes and traces one line. A call with zero bytes
// does nothing, so a poll with no cut texts leaves no trace.
void ZEVApplicationServerBase::reportTextsCut(const char* of, unsigned long samples, unsigned long long bytes) {
    if (bytes == 0) return;
    ZEV_ENTRY("ZEVApplicationServerBase::reportTextsCut", ZEV_PRIVATE);
    receivedTextBytesCut += bytes;
    ZEV_TRACE_ERROR("Server %s: %lu samples of %s had texts longer than %zu bytes: %llu bytes dropped (%llu in all)",
                    getResourceName(), samples, of, ZEVSample::MaxReceivedTextLength, bytes,
                    receivedTextBytesCut.load());
}

// Returns 0 only when the end sample arrives; every other exit returns the code that stopped the
// stream. Samples already inserted stay in the collection however the poll ends.
unsigned ZEVApplicationServerBase::collectDataFromProfilerSocket(ZEVSocketConnection* connection, ZEVPollRequest& poll,
                                                                 RWCollection& samples, ZEVPollFiling* filing) {
    ZEV_ENTRY("ZEVApplicationServerBase::collectDataFromProfilerSocket", ZEV_PUBLIC);
    if (!connection) ZEV_RETURN(static_cast<unsigned>(ZEVReturnCode::UnableTransmitRequestSocketInterfaceClosed));
    const unsigned invalidData = ZEVReturnCode::InvalidOrUnsupportedDataReceivedSocketConnection;
    int environmentSamples = 0;
    unsigned long records = 0;
    // Texts of the stream's samples cut to their bound: counted, and traced once per poll.
    unsigned long cutRecords = 0;
    unsigned long long cutBytes = 0;
    // Runs on every exit, including the return at the end sample, so the cut texts are reported
    // exactly once however the stream stops.
    ZEVAtScopeEnd reportCut([&] { reportTextsCut("a poll", cutRecords, cutBytes); });
    // A collector that keeps sending must not hold the connection, and its lock, forever.
    const auto streamEnd = std::chrono::steady_clock::now() +
                           std::chrono::seconds(static_cast<long long>(socketReceiveTimeout) * StreamTimeoutMultiple);
    unsigned rc = poll.send(*connection);
    while (rc == 0) {
        ZEVReturnCode received;
        std::unique_ptr<ZEVBuffer> buffer(
            connection->receive(received, socketReceiveTimeout, ZEVSocketConnection::NoTimeoutMessage));
        if (received.bad() || !buffer) {
            rc = received.bad() ? static_cast<unsigned>(received) : ZEVReturnCode::TheSocketRequestTimed;
            // Message 15 says "timed out" for this and for the stream's own time limit: the
            // trace tells which bound ended the poll.
            if (rc == ZEVReturnCode::TheSocketRequestTimed)
                ZEV_TRACE_ERROR("The sample stream of server %s sent nothing within its receive timeout of %d s "
                                "after %lu records",
                                getResourceName(), socketReceiveTimeout, records);
            break;
        }
        std::unique_ptr<ZEVTransportableData> record(ZEVTransportableData::buildFromBuffer(*buffer));
        if (const std::size_t cut = buffer->textBytesCut()) {
            ++cutRecords;
            cutBytes += cut;
        }
        // The frame length is read before reset, which frees the buffer so that only the built
        // record is held while it is handled.
        const std::size_t frameBytes = buffer->length();
        buffer.reset();
        // Every record counts toward the bound, pings and control samples included. The check
        // comes before the record is handled, so the record that passes the bound is dropped.
        const bool tooMany = ++records > MaxRecordsPerStream;
        // The time limit is checked only when a receive timeout is set, since streamEnd equals the
        // start time when the timeout is zero.
        if (tooMany || (socketReceiveTimeout > 0 && std::chrono::steady_clock::now() > streamEnd)) {
            ZEV_TRACE_ERROR("The sample stream of server %s ran past its %s after %lu records", getResourceName(),
                            tooMany ? "bound of records" : "time limit", records);
            rc = tooMany ? invalidData : static_cast<unsigned>(ZEVReturnCode::TheSocketRequestTimed);
            break;
        }
        // Pings may arrive mid-stream and are answered with a response carrying the ping's
        // correlator; any other request ends the poll as invalid.
        if (ZEVRequest* request = asRequest(record.get())) {
            if (request->getRequestType() != ZEVRequest::Ping) {
                rc = invalidData;
                break;
            }
            ZEVResponse answer(1, 0, nullptr);
            answer.setCorrelatorId(request->getCorrelatorId());
            rc = answer.send(*connection);
            // A failed answer leaves rc nonzero, which ends the loop at its next test.
            continue;
        }
        if (!record || record->getDataType() != ZEVTransportableData::Sample) {
            rc = invalidData;
            break;
        }
        ZEVSample* sample = static_cast<ZEVSample*>(record.get());
        switch (sample->getSampleType()) {
        // The end marker closes the poll. Environment variables gathered from type 55 samples are
        // applied only if at least one such sample arrived.
        case ZEVSample::EndSampleType:
            if (environmentSamples) processEnvVariablesFromSample();
            ZEV_RETURN(0u);
        case ZEVSample::ProfilerErrorSampleType:
            handleProfilerError(ZEVReturnCode(static_cast<unsigned>(sample->getNumericData(ProfilerErrorCodeKey))),
                                sample->getStringData(ProfilerErrorTextKey).data());
            break;
        // Resource samples are read and dropped.
        case ZEVSample::ProfilerResourceSampleType: break;
        case ZEVSample::StringAbbreviationSampleType:
            // A sample of this type that is not of the abbreviation class is dropped without
            // notice, and the same holds for message samples below.
            if (const auto* abbreviation = dynamic_cast<const ZEVStringAbbreviationSample*>(sample))
                saveStringAbbreviationSample(*abbreviation);
            break;
        case ZEVSample::MessageSampleType:
            if (const auto* message = dynamic_cast<const ZEVMessageSample*>(sample)) processMessageSample(*message);
            break;
        default:
            if (sample->getSampleType() == EnvironmentSampleType) {
                addEnvVariableFromSample(sample);
                ++environmentSamples;
            }
            // Ownership passes to the collection here, so the unique_ptr must give it up; filing
            // then learns the frame's size.
            samples.insert(record.release());
            if (filing) filing->held(samples, frameBytes);
            break;
        }
    }
    ZEV_RETURN(rc);
}

// Returns the row's bits limited to what is being collected, or 0 when nothing is collected or the
// type has no row. For example, type 14 (0x2000) passes with GC data on even if the profiler mask
// lacks 0x2000. Type 40 (0x100000) gives 0 whenever workload data is off, even if the profiler
// mask holds that bit.
unsigned long long ZEVApplicationServerBase::profilerPollMask(int sampleType) {
    int profiler = collectingProfilerData();
    int workload = collectingWorkloadData();
    int gc = collectingGCData();
    int heap = collectingHeapData();
    if (!(profiler || workload || gc || heap)) return 0;
    const PollRow* row = pollRowOf(sampleType);
    if (!row) return 0;
    // profilerCollectionMask is read under the shared lock; the collecting flags before it are
    // read without the lock.
    lock(ZEVShared);
    unsigned long long allowed = profiler ? static_cast<unsigned long long>(profilerCollectionMask) : 0;
    release(ZEVShared);
    allowed = workload ? allowed | WorkloadBit : allowed & ~WorkloadBit;
    if (gc) allowed |= GCBit;
    if (heap) allowed |= HeapAnalysisBits;
    return row->bits & allowed;
}

// Returns the not-active code for a null anchor or a zero mask; otherwise it returns the result of
// obtainSamplesFromProfiler for the built poll.
unsigned ZEVApplicationServerBase::takeSampleFromProfiler(const ZEVResourceAnchor* query) {
    ZEV_ENTRY("ZEVApplicationServerBase::takeSampleFromProfiler", ZEV_PUBLIC);
    const unsigned notActive = ZEVReturnCode::RequestedProfilingNotActiveNotConnectedOr;
    if (!query) ZEV_RETURN(notActive);
    const PollRow* row = pollRowOf(query->getSampleType());
    int selection = row ? row->selection : SelectNothing;
    ZEV_TRACE_FLOW("PollType %llu", row ? row->bits : 0ULL);
    unsigned long long mask = profilerPollMask(query->getSampleType());
    if (mask == 0) ZEV_RETURN(notActive);

    int threadId = 0;
    const char* className = "";
    const char* methodName = "";
    // Thread id, class and method are filled only where the row's selection asks for them. An
    // anchor of another class leaves the thread id at 0 or the method name empty.
    if (selection & SelectThread)
        if (const auto* thread = dynamic_cast<const ZEVThreadAnchor*>(query))
            threadId = static_cast<int>(thread->getThreadId());
    if (selection & SelectClass) className = query->getResourceName();
    if (selection & SelectMethod) {
        if (const auto* method = dynamic_cast<const ZEVMethodAnchor*>(query))
            methodName = method->getMethodName();
        else if (const auto* summary = dynamic_cast<const ZEVMethodSummaryAnchor*>(query))
            methodName = summary->getMethodName();
    }
    // AlwaysPolledBits are added only after the zero check, so they never send a poll for an
    // inactive type.
    ZEVPollRequest poll(static_cast<long long>(mask | AlwaysPolledBits), "", "", "", "", className, methodName,
                        threadId);
    // The returned set is owned here. Its parameters are saved into the poll and the set is
    // deleted straight after, so the poll must not keep a reference to it.
    if (ZEVKeyValueSet* extra = query->getAdditionalPollParameters()) {
        poll.save(*extra);
        delete extra;
    }
    ZEV_RETURN(obtainSamplesFromProfiler(poll, query));
}
