// Two tables with a pass of their own that CTest compiles, never links, with the null-pointer
// check of the undefined-behaviour sanitizer on, under which a function's address is no
// constant before the function is defined. As written (ZEV_BUILDER_CASE 0) both row builders
// are defined after the tables that name them, and it compiles. Case 1 declares the pushed
// table without a row builder, case 2 the pulled one, whose items are no samples; neither
// must compile.
#include "agent/runtime/ZEVTrace.h"
#include "agent/tables/ZEVTableTemplate.h"

ZEV_TRACE_UNIT("ZVBUILDR");

struct CheckItem {
    int value;
};

#define ZVBPULL_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(value, INT, 4, 128, zevcol::notWritten())

ZEV_TABLE_CLASSES(zvbpull, ZVBPULL_COLUMNS, )

#define ZVBPUSH_COLUMNS(X)                                                                         \
    X(originnode, CHAR, 128, 0, zevcol::notWritten())                                              \
    X(value, INT, 4, 128, zevcol::notWritten())

ZEV_TABLE_CLASSES(zvbpush, ZVBPUSH_COLUMNS, ZEV_TABLE_PUSHED(CheckItem))

void setRow(zev_zvbpull_data_t* row, const CheckItem* item, const ZEVApplicationServerBase* server);
void setRow(zev_zvbpush_data_t* row, const CheckItem* item, const ZEVApplicationServerBase* server);

namespace {
void zvbpullPass(ZEVTablePassOf<zev_zvbpull_agent, CheckItem>&) {}
void zvbpushPass(ZEVTablePassOf<zev_zvbpush_agent, CheckItem>&) {}

constexpr ZEVTableDescription::Identity zvbpullIdentity{
    "@(#) AXO: ZEV.ZVBPULL, version: 0001 on 12/15/26 09:00:00", 0, 132, 20,
    ZEVTableDescription::SortOnKey};
constexpr ZEVTableDescription::Identity zvbpushIdentity{
    "@(#) AXO: ZEV.ZVBPUSH, version: 0001 on 12/15/26 09:00:00", 0, 132, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> noFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> noKeywords{};

// Each case leaves one table without its row builder.
#if ZEV_BUILDER_CASE == 2
#define ZVBPULL_BUILDER nullptr
#else
#define ZVBPULL_BUILDER &setRow
#endif
#if ZEV_BUILDER_CASE == 1
#define ZVBPUSH_BUILDER nullptr
#else
#define ZVBPUSH_BUILDER &setRow
#endif
constexpr ZEVTableOwnSource<zev_zvbpull_agent, CheckItem> zvbpullSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaNotTaken, &zvbpullPass, ZVBPULL_BUILDER};
constexpr ZEVTableOwnSource<zev_zvbpush_agent, CheckItem> zvbpushSource{
    ZEVTableRowSource::EverySubnode, ZEVTableRowSource::ParmaNotTaken, &zvbpushPass, ZVBPUSH_BUILDER};
}  // namespace

ZEV_TABLE_DEFINE_PASS(zvbpull, ZVBPULL, ZVBPULL_COLUMNS, zvbpullIdentity, noFilters, noKeywords, zvbpullSource)
ZEV_TABLE_DEFINE_PUSHED(zvbpush, ZVBPUSH, ZVBPUSH_COLUMNS, zvbpushIdentity, noFilters, noKeywords, zvbpushSource)

void setRow(zev_zvbpull_data_t* row, const CheckItem* item, const ZEVApplicationServerBase*) { row->value = item->value; }
void setRow(zev_zvbpush_data_t* row, const CheckItem* item, const ZEVApplicationServerBase*) { row->value = item->value; }
