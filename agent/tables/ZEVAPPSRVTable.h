// ZEVAPPSRV: one row per monitored application server, from the server's own samples
// (type 1): its PMI values and rates, its process CPU use, start time and version, the state
// of its data collector and collections, and three counts that nested queries of the same
// server take from its latest workload-analysis samples (HTTP sessions, type 33; the
// server overview, type 39; in-flight request summaries, type 64). A server that is not
// running answers with a placeholder sample, so its row shows its status and the nested
// columns keep their initial values.
//
// The nested queries run on the request's thread while the sample road holds the server's
// lock; the lock admits them again. Their counts live in the request object and are reset
// before each query. See ZEVTableTemplate.h for what the declaration generates and its
// ownership and locking.
// Trace and recovery component: the table id, "ZEVAPPSRV" (no component is named for its unit).
#pragma once

#include "agent/tables/ZEVTableTemplate.h"

// The columns only this table computes, named after them.
namespace zevappsrv {
void type(ZEVTableRowContext& context);
void stdate_tim(ZEVTableRowContext& context);
void as_cpup(ZEVTableRowContext& context);
void prof_aval(ZEVTableRowContext& context);
void prof_type(ZEVTableRowContext& context);
void was_vers(ZEVTableRowContext& context);
// Run one nested query each and keep its counts in the request object.
void http_sess(ZEVTableRowContext& context);
void http_sessa(ZEVTableRowContext& context);
void s1(ZEVTableRowContext& context);
// Read what those queries kept.
void sess_creat(ZEVTableRowContext& context);
void sess_utrak(ZEVTableRowContext& context);
void s4(ZEVTableRowContext& context);
// The processor use of an interval in tenths of a percent: -1 without an interval (below 1
// second), without a CPU time (-1) or without processors (below 1); the quotient truncated.
long long cpuTenthsOfPercent(long long cpuMilliseconds, long long intervalSeconds, long long processors);
// The server's capture percents.
void s2(ZEVTableRowContext& context);
void s3(ZEVTableRowContext& context);
}  // namespace zevappsrv

#define ZEVAPPSRV_COLUMNS(X)                                                                       \
    ZEV_PREFIX_A(X)                                                                                \
    X(sessm_il, INT, 4, 660, zevcol::value(58))                                                    \
    X(otp_il, INT, 4, 664, zevcol::value(60))                                                      \
    X(pid, INT, 4, 668, zevcol::value(4))                                                          \
    X(mem_free, INT, 4, 672, zevcol::value(62))                                                    \
    X(mem_total, INT, 4, 676, zevcol::value(63))                                                   \
    X(mem_size, INT, 4, 680, zevcol::value(64))                                                    \
    X(num_screat, INT, 4, 684, zevcol::value(65))                                                  \
    X(num_sinval, INT, 4, 688, zevcol::value(66))                                                  \
    X(num_sfinal, INT, 4, 692, zevcol::value(67))                                                  \
    X(avg_seslif, INT, 4, 696, zevcol::value(68))                                                  \
    X(sess_i_2_f, INT, 4, 700, zevcol::value(69))                                                  \
    X(avg_actses, INT, 4, 704, zevcol::value(70))                                                  \
    X(avg_livses, INT, 4, 708, zevcol::value(71))                                                  \
    X(rte_screat, INT, 4, 712, zevcol::rate(65))                                                   \
    X(rte_sinval, INT, 4, 716, zevcol::rate(66))                                                   \
    X(rte_sfinal, INT, 4, 720, zevcol::rate(67))                                                   \
    X(num_create, INT, 4, 724, zevcol::value(72))                                                  \
    X(num_destry, INT, 4, 728, zevcol::value(73))                                                  \
    X(max_size, INT, 4, 732, zevcol::value(77))                                                    \
    X(num_actthr, INT, 4, 736, zevcol::value(74))                                                  \
    X(num_totthr, INT, 4, 740, zevcol::value(75))                                                  \
    X(pct_timmax, INT, 4, 744, zevcol::value(76))                                                  \
    X(rte_create, INT, 4, 748, zevcol::rate(72))                                                   \
    X(rte_destry, INT, 4, 752, zevcol::rate(73))                                                   \
    X(num_wc_crt, INT, 4, 756, zevcol::value(79))                                                  \
    X(num_wc_dst, INT, 4, 760, zevcol::value(80))                                                  \
    X(max_wc_siz, INT, 4, 764, zevcol::value(84))                                                  \
    X(num_wc_ath, INT, 4, 768, zevcol::value(81))                                                  \
    X(num_wc_tth, INT, 4, 772, zevcol::value(82))                                                  \
    X(pct_wc_tmm, INT, 4, 776, zevcol::value(83))                                                  \
    X(rte_wc_crt, INT, 4, 780, zevcol::rate(79))                                                   \
    X(rte_wc_dst, INT, 4, 784, zevcol::rate(80))                                                   \
    X(status, INT, 4, 788, zevcol::value(61))                                                      \
    X(num_cntr, INT, 4, 792, zevcol::value(78))                                                    \
    X(rte_instnt, INT, 4, 796, zevcol::rate(207))                                                  \
    X(rte_trans, INT, 4, 800, zevcol::rate(129))                                                   \
    X(rte_commit, INT, 4, 804, zevcol::rate(130))                                                  \
    X(rte_rb, INT, 4, 808, zevcol::rate(131))                                                      \
    X(num_ccreat, INT, 4, 812, zevcol::value(240))                                                 \
    X(num_cdestr, INT, 4, 816, zevcol::value(241))                                                 \
    X(num_alloc, INT, 4, 820, zevcol::value(242))                                                  \
    X(rte_error, INT, 4, 824, zevcol::rate(260))                                                   \
    X(rte_req, INT, 4, 828, zevcol::rate(261))                                                     \
    X(prof_act, INT, 4, 832, zevcol::notWritten())                                                 \
    X(prof_type, CHAR, 8, 836, zevcol::computed(zevappsrv::prof_type))                             \
    X(prof_aval, INT, 4, 844, zevcol::computed(zevappsrv::prof_aval))                              \
    X(prof_clas, CHAR, 64, 848, zevcol::notWritten())                                              \
    X(as_cpu, INT, 4, 912, zevcol::value(316))                                                     \
    X(as_cpup, INT, 4, 916, zevcol::computed(zevappsrv::as_cpup))                                  \
    X(was_vers, CHAR, 8, 920, zevcol::computed(zevappsrv::was_vers))                               \
    X(stdate_tim, CHAR, 16, 928, zevcol::computed(zevappsrv::stdate_tim))                          \
    X(jvm_il, INT, 4, 944, zevcol::value(85))                                                      \
    X(wc_thrd_il, INT, 4, 948, zevcol::value(86))                                                  \
    X(to_thrd_il, INT, 4, 952, zevcol::value(92))                                                  \
    X(num_to_crt, INT, 4, 956, zevcol::value(87))                                                  \
    X(num_to_dst, INT, 4, 960, zevcol::value(88))                                                  \
    X(num_to_ath, INT, 4, 964, zevcol::value(89))                                                  \
    X(num_to_tth, INT, 4, 968, zevcol::value(90))                                                  \
    X(pct_to_tmm, INT, 4, 972, zevcol::value(91))                                                  \
    X(rte_to_crt, INT, 4, 976, zevcol::rate(87))                                                   \
    X(rte_to_dst, INT, 4, 980, zevcol::rate(88))                                                   \
    X(http_sess, INT, 4, 984, zevcol::computed(zevappsrv::http_sess))                              \
    X(http_sessa, INT, 4, 988, zevcol::computed(zevappsrv::http_sessa))                            \
    X(sess_creat, INT, 4, 992, zevcol::computed(zevappsrv::sess_creat))                            \
    X(sess_utrak, INT, 4, 996, zevcol::computed(zevappsrv::sess_utrak))                            \
    X(type, INT, 4, 1000, zevcol::computed(zevappsrv::type))                                       \
    X(s1, INT, 4, 1004, zevcol::computed(zevappsrv::s1))                                           \
    X(s2, INT, 4, 1008, zevcol::computed(zevappsrv::s2))                                           \
    X(s3, INT, 4, 1012, zevcol::computed(zevappsrv::s3))                                           \
    X(s4, INT, 4, 1016, zevcol::computed(zevappsrv::s4))

ZEV_TABLE_CLASSES(zevappsrv, ZEVAPPSRV_COLUMNS,
    /* What the nested queries of one row count (initial values before each query). */
    int overviewSessions = -1;
    int httpSessionTotal = 0;
    int overviewSessionsCreated = -1;
    int overviewSessionsTracked = -1;
    int inflightCount = 0;
    int httpSessionSecondTotal = 0;
    static unsigned sampleCallbackToGetSessionAttrInfo(ZEVAgent::_sampleCallbackParms* parms,
                                                       const void* sample,
                                                       const ZEVApplicationServerBase* server);
    static unsigned sampleCallbackToGetSessionCount(ZEVAgent::_sampleCallbackParms* parms,
                                                    const void* sample,
                                                    const ZEVApplicationServerBase* server);
    static unsigned sampleCallbackToGetInflightCount(ZEVAgent::_sampleCallbackParms* parms,
                                                     const void* sample,
                                                     const ZEVApplicationServerBase* server);)
