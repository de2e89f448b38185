/*
 * Defines the collect-GC-data request: its five typed keys, the factory behind its layout, and two
 * constructors that fill the keys.
 */
#include "agent/protocol/ZEVCollectGCData.h"

#include <iterator>

namespace {

// Sets the type of each member; std::size makes the layout's count follow this table.
const ZEVRequest::KeySpec Keys[] = {
    {ZEVCollectGCData::CollectActionKey, ZEVRequest::Int32},
    {ZEVCollectGCData::PollFrequencyKey, ZEVRequest::UInt32},
    {ZEVCollectGCData::MaxRecordsKey, ZEVRequest::UInt32},
    {ZEVCollectGCData::DiscardActionKey, ZEVRequest::Int32},
    {ZEVCollectGCData::LogFileKey, ZEVRequest::Text},
};

ZEVRequest* create() { return new ZEVCollectGCData(); }

}  // namespace

const ZEVRequest::Layout ZEVCollectGCData::ClassLayout = {ZEVRequest::CollectGCData, Keys, static_cast<int>(std::size(Keys)), create};

// Defaults are: start collecting, poll every 60, keep 200 records, and discard; the log file is
// left unset.
ZEVCollectGCData::ZEVCollectGCData() : ZEVRequest(ClassLayout) {
    setMember(CollectActionKey, StartCollect);
    setMember(PollFrequencyKey, 60);
    setMember(MaxRecordsKey, 200);
    setMember(DiscardActionKey, Discard);
}

// Sets all five keys from the caller's values, the log file included.
ZEVCollectGCData::ZEVCollectGCData(_CollectAction action, const char* logFile, unsigned pollFrequency, _DiscardAction discard, unsigned maxRecords) : ZEVRequest(ClassLayout) {
    setMember(CollectActionKey, action);
    setText(LogFileKey, logFile);
    setMember(PollFrequencyKey, pollFrequency);
    setMember(DiscardActionKey, discard);
    setMember(MaxRecordsKey, maxRecords);
}
