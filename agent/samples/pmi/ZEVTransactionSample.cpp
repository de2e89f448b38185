/*
 * Describes the container-transaction sample class and passes it to ZEVEJBBaseSample. Container
 * name key 6 names the resource and is the anchor's first argument, and summary key 17 is the
 * second. Twenty-eight numeric keys hold the combined, global and local transaction counts and
 * durations. Each numeric key has exactly one keyword, and no statistic is remapped.
 */
#include "agent/samples/pmi/ZEVTransactionSample.h"

#include "agent/anchors/ZEVContainerTransactionAnchor.h"

namespace {
constexpr unsigned NumTransactionSampleIntKeys = 28;
// Summary key 17 sits ninth, after the 129 to 135 block and before 370, so slot order follows this
// list, not key order.
const unsigned TransactionSampleIntKeys[NumTransactionSampleIntKeys] = {
    54, 129, 130, 131, 132, 133, 134, 135, 17, 370, 371, 372, 373, 374,
    375, 376, 377, 378, 379, 380, 381, 382, 383, 384, 385, 386, 387, 388};
constexpr unsigned NumTransactionSampleStringKeys = 1;
const int TransactionSampleStringKeys[NumTransactionSampleStringKeys] = {6};

const ZEVSample::_EPMKeywordTable KeywordTable[] = {
    {"cont_name", 6},
    {"trans_il", 54},
    {"activeTrans", 132},
    {"avgTranDuration", 133},
    {"numBeansPerTran", 134},
    {"numMethodsPerTran", 135},
    {"numTransactions", 129},
    {"numTransCommitted", 130},
    {"numTransRolledBack", 131},
    {"summary", 17},
    {"globalTransBegun", 370},
    {"globalTransInvolved", 371},
    {"localTransBegun", 372},
    {"activeGlobalTrans", 373},
    {"activeLocalTrans", 374},
    {"globalTranDuration", 375},
    {"localTranDuration", 376},
    {"globalBeforeCompletionDuration", 377},
    {"globalPrepareDuration", 378},
    {"globalCommitDuration", 379},
    {"localBeforeCompletionDuration", 380},
    {"localCommitDuration", 381},
    {"numOptimization", 382},
    {"globalTransCommitted", 383},
    {"localTransCommitted", 384},
    {"globalTransRolledBack", 385},
    {"localTransRolledBack", 386},
    {"globalTransTimeout", 387},
    {"localTransTimeout", 388},
    {nullptr, 0},
};
}  // namespace

ZEVKeyPlacementArray ZEVTransactionSample::pKeyPlacementArray(TransactionSampleIntKeys,
                                                              NumTransactionSampleIntKeys);

// getResourceAnchor returns a new ZEVContainerTransactionAnchor built from stringMember(6) and the
// low 32 bits of key 17.
const ZEVPMISampleClass ZEVTransactionSample::Class = {
    ZEVSample::TransactionSampleType,
    TransactionSampleIntKeys, NumTransactionSampleIntKeys,
    TransactionSampleStringKeys, NumTransactionSampleStringKeys,
    KeywordTable, nullptr,
    &pKeyPlacementArray,
    6,
    nullptr,
    ZEVPMIAnchor::make<ZEVContainerTransactionAnchor, ZEVPMIAnchor::Name<6>, ZEVPMIAnchor::Summary>,
};

ZEVTransactionSample::ZEVTransactionSample() : ZEVEJBBaseSample(Class) {}
