/*
 * Describes sample type 36 to the sample factory and orders its samples by response time (key 812)
 * through isA, compareTo and isEqual. The anchor is built from keys 4, 701, 702 and 700. The class
 * holds 810, 811 and 814 itself.
 */
#include "agent/samples/workload/ZEVWorkloadExceptionSample.h"

#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"

using namespace ZEVAnchorArg;

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {810, 811, 814};
}  // namespace

const unsigned ZEVWorkloadExceptionSample::WorkloadExceptionSampleIntKeys[] = {
    314, 703, 700, 812, 704, 732, 706, 707, 708, 709,  710,  711,  712, 713, 714, 715,
    716, 717, 718, 719, 720, 721, 722, 723, 724, 725,  726,  727,  728, 729, 730, 731,
    4,   813, 733, 734, 735, 736, 737, 738, 739, 1316, 1317, 1318, 740, 741, 742, 743};
const int ZEVWorkloadExceptionSample::NumWorkloadExceptionSampleIntKeys =
    ZEVCountOf(WorkloadExceptionSampleIntKeys);
const int ZEVWorkloadExceptionSample::WorkloadExceptionSampleStringKeys[] = {701, 702, 810, 811, 814};
const int ZEVWorkloadExceptionSample::NumWorkloadExceptionSampletStringKeys =
    ZEVCountOf(WorkloadExceptionSampleStringKeys);

const ZEVSampleClass ZEVWorkloadExceptionSample::Class = {
    36,
    1,
    WorkloadExceptionSampleIntKeys,
    NumWorkloadExceptionSampleIntKeys,
    WorkloadExceptionSampleStringKeys,
    NumWorkloadExceptionSampletStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVWorkloadExceptionAnchor, Unsigned<4>, Text<701>, Text<702>, Signed<700>>,
    create,
    {WorkloadExceptionSampleIntKeys, NumWorkloadExceptionSampleIntKeys}};

long long ZEVWorkloadExceptionSample::getResponseTime() const { return getNumericData(812); }

// Only another exception sample is compared; anything else, or null, ranks this sample first with
// -1.
int ZEVWorkloadExceptionSample::compareTo(const RWCollectable* other) const {
    if (other == nullptr || other->isA() != ClassId) return -1;
    const long long mine = getResponseTime();
    const long long theirs = static_cast<const ZEVWorkloadExceptionSample*>(other)->getResponseTime();
    // Compares instead of subtracting, so values near the 64-bit limits cannot overflow. Example:
    // 120 against 300 gives -1, and -1 (no response time) sorts before any measured time.
    return mine < theirs ? -1 : (mine == theirs ? 0 : 1);
}

bool ZEVWorkloadExceptionSample::isEqual(const RWCollectable* other) const {
    // True exactly when compareTo would answer 0 for an object of this class.
    return other != nullptr && other->isA() == ClassId &&
           static_cast<const ZEVWorkloadExceptionSample*>(other)->getResponseTime() == getResponseTime();
}
