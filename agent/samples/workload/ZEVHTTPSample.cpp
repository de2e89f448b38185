/*
 * Describes sample type 33 and decides how two samples of one HTTP session merge. mergeSampleData
 * sets otherCreatedEarlier, copies the identity strings if the other session is older, and runs
 * the base merge, which reaches mergeNumericData for the keys. It clears the flag afterwards. The
 * flag is the only state the two methods share.
 */
#include "agent/samples/workload/ZEVHTTPSample.h"

#include "agent/anchors/ZEVHTTPAnchor.h"

using namespace ZEVAnchorArg;

const unsigned ZEVHTTPSample::HTTPSampleIntKeys[] = {4, 700, 314, 773, 770, 775, 776, 778, 779};
const int ZEVHTTPSample::NumHTTPSampleIntKeys = ZEVCountOf(HTTPSampleIntKeys);
const int ZEVHTTPSample::HTTPSampleStringKeys[] = {701, 702, 777, 771, 772, 774};
const int ZEVHTTPSample::NumHTTPSampleStringKeys = ZEVCountOf(HTTPSampleStringKeys);

const ZEVSampleClass ZEVHTTPSample::Class = {33,
                                             1,
                                             HTTPSampleIntKeys,
                                             NumHTTPSampleIntKeys,
                                             HTTPSampleStringKeys,
                                             NumHTTPSampleStringKeys,
                                             HTTPSampleStringKeys,
                                             NumHTTPSampleStringKeys,
                                             ZEVBuildAnchor<ZEVHTTPAnchor, Text<777>, Text<774>>,
                                             create,
                                             {HTTPSampleIntKeys, NumHTTPSampleIntKeys}};

namespace {
const int CreationTimeKey = 770;
const int LastAccessKey = 775;
const int IdentityKeys[] = {777, 771, 772, 701, 702};
}  // namespace

void ZEVHTTPSample::mergeSampleData(const ZEVSample* other) {
    if (other == nullptr) return;
    const long long mine = getTotalCount(CreationTimeKey);
    const long long theirs = other->getTotalCount(CreationTimeKey);
    // Example: mine -1 and theirs 500 gives true; mine 400 and theirs 500 gives false; theirs -1
    // gives false whatever mine is.
    otherCreatedEarlier = theirs != -1 && (mine == -1 || theirs < mine);
    if (otherCreatedEarlier) {
        // Copied before the base merge so the earlier session's names win. The temporary from
        // getStringData lives until saveStringData returns.
        for (int key : IdentityKeys) saveStringData(key, other->getStringData(key).data());
    }
    ZEVSample::mergeSampleData(other);
    // Cleared so a later merge of single keys does not reuse this decision.
    otherCreatedEarlier = false;
}

void ZEVHTTPSample::mergeNumericData(const ZEVSample& other, int key, _NumericValue* slot) {
    switch (key) {
    case 773:
    case 778:
    case 779: {
        // Counts of the session's objects at one moment: the latest count, never a sum.
        const long long theirs = other.getTotalCount(key);
        // Example: 12 here and 15 there keeps 15; 15 here and 12 there keeps 15.
        if (theirs > getTotalCount(key)) saveNumericData(key, theirs);
        break;
    }
    case LastAccessKey:
        // Only a later access time is taken, through the base's merge of the slot.
        if (other.getTotalCount(key) > getTotalCount(key)) ZEVSample::mergeNumericData(other, key, slot);
        break;
    default:
        // Every other numeric key follows the earlier-created session; otherwise this sample keeps
        // its own value.
        if (otherCreatedEarlier) ZEVSample::mergeNumericData(other, key, slot);
        break;
    }
}
