/*
 * Describes sample type 32 to the sample factory and keeps the display texts of its delay types.
 * The anchor is built from keys 4, 701, 702, 751, 752, 700 and 750, so each delay kind of each
 * workload files separately. The class holds 751 and 752 itself, and the base holds the names.
 */
#include "agent/samples/workload/ZEVWorkloadDetailSample.h"

#include "agent/anchors/ZEVWorkloadDetailAnchor.h"

using namespace ZEVAnchorArg;

namespace {
// The string members the class holds itself, in member order.
const int Members[] = {751, 752};
}  // namespace

const unsigned ZEVWorkloadDetailSample::WorkloadDetailSampleIntKeys[] = {
    314, 700, 750, 753, 703, 754, 755, 756, 757, 758, 759, 760, 761, 4, 762};
const int ZEVWorkloadDetailSample::NumWorkloadDetailSampleIntKeys = ZEVCountOf(WorkloadDetailSampleIntKeys);
const int ZEVWorkloadDetailSample::WorkloadDetailSampleStringKeys[] = {701, 702, 751, 752};
const int ZEVWorkloadDetailSample::NumWorkloadDetailSampletStringKeys =
    ZEVCountOf(WorkloadDetailSampleStringKeys);

const ZEVSampleClass ZEVWorkloadDetailSample::Class = {
    32,
    1,
    WorkloadDetailSampleIntKeys,
    NumWorkloadDetailSampleIntKeys,
    WorkloadDetailSampleStringKeys,
    NumWorkloadDetailSampletStringKeys,
    Members,
    ZEVCountOf(Members),
    ZEVBuildAnchor<ZEVWorkloadDetailAnchor, Unsigned<4>, Text<701>, Text<702>, Text<751>, Text<752>,
                   Signed<700>, Signed<750>>,
    create,
    {WorkloadDetailSampleIntKeys, NumWorkloadDetailSampleIntKeys}};

// Indexed by delay type minus one: type 1 reads "Method Call" at index 0, type 14 reads "SQL
// Query" at index 13, and type 74 reads "Portlet" at index 73. The order must follow the codes of
// key 750.
const char* const ZEVWorkloadDetailSample::DelayTextShort[] = {
    "Method Call",       "EJB Activate",        "EJB Passivate",      "EJB Load",          "EJB Store",
    "EJB Remove",        "EJB Create",          "EJB Method",         "EJB Home Crt",      "EJB Home Find",
    "EJB Home Rmv",      "EJB Rmt Mthd",        "Servlet",            "SQL Query",         "SQL Update",
    "SQL Prepare",       "SQL Get Conn",        "SQL Get Conn(Pool)", "SQL GetPooledConn", "JNDI InitContext",
    "JMS Connect",       "JMS Start Conn",      "JMS Crt Sess",       "JMS Crt Brwsr",     "JMS Crt Rcvr",
    "JMS Crt Sdr",       "JMS Browse",          "JMS Receive",        "JMS Send",          "JMS Close",
    "Socket read",       "Socket write",        "Tran commit",        "Tran reg sync",     "Tran rollback",
    "Tran mgr begin",    "Tran mgr commit",     "Tran mgr resume",    "Tran mgr rollback", "User Tran begin",
    "User Tran commit",  "User Tran rollback",  "Unknown",            "Conn Mgr",          "User Workload",
    "CTG Open",          "CTG Flow",            "Heap Allocation",    "User Delay",        "JCA Get Conn",
    "JCA Close Conn",    "JCA Execute",         "JCA Begin Tran",     "JCA Commit Tran",   "JCA Rollback Tran",
    "JCA Get XARes",     "JCA Create MConn",    "JCA Cleanup MConn",  "JCA Destroy MConn", "JCA-S Begin Tran",
    "JCA-S Commit Tran", "JCA-S Rollback Tran", "JCA Get Tran",       "JCA-S Get Tran",    "UNKNOWN Workload",
    "EJB LclHome Create", "EJB LclHome Find",   "EJB LclHome Remove", "EJB LclObject",     "JMS Create Subsc",
    "JMS Create Pub",    "JMS Pub Msg",         "JMS On Message",     "Portlet",
};
const int ZEVWorkloadDetailSample::NumDelayTextShort = ZEVCountOf(DelayTextShort);
// A text added without raising LastDelayType, or the reverse, fails to compile. This keeps the
// bound in getDelayText equal to the last delay type.
static_assert(sizeof(ZEVWorkloadDetailSample::DelayTextShort) / sizeof(const char*) ==
                  ZEVWorkloadDetailSample::LastDelayType,
              "one display text per delay type");

const char* ZEVWorkloadDetailSample::getDelayText(int delayType) {
    // NumDelayTextShort is the upper bound, equal to 74 by the assertion. Codes 0 and below, and
    // 75 and above, give null, so callers must check before using the text.
    if (delayType < FirstDelayType || delayType > NumDelayTextShort) return nullptr;
    return DelayTextShort[delayType - 1];
}
