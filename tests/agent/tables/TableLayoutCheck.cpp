// A table declaration that CTest compiles, never links: as written (ZEV_LAYOUT_CASE 0) it
// is sound; case 1 lets a padding entry overlap a column, case 2 lets one leave a gap
// before the next column. Cases 1 and 2 must not compile.
#include "agent/runtime/ZEVTrace.h"
#include "agent/tables/ZEVTableTemplate.h"

ZEV_TRACE_UNIT("ZVLAYOUT");

#if ZEV_LAYOUT_CASE == 1
#define ZVLAYOUT_PADDING(X) X(pad_1, PAD, 4, 690, zevcol::padding())
#elif ZEV_LAYOUT_CASE == 2
#define ZVLAYOUT_PADDING(X) X(pad_1, PAD, 2, 688, zevcol::padding())
#else
#define ZVLAYOUT_PADDING(X) X(pad_1, PAD, 2, 690, zevcol::padding())
#endif

#define ZVLAYOUT_COLUMNS(X)                                                                        \
    ZEV_PREFIX_A(X)                                                                                \
    X(res_name, CHAR, 30, 660, zevcol::stringKey(6))                                               \
    ZVLAYOUT_PADDING(X)                                                                            \
    X(calls, INT, 4, 692, zevcol::value(65))

ZEV_TABLE_CLASSES(zvlayout, ZVLAYOUT_COLUMNS, )

namespace {
constexpr ZEVTableDescription::Identity zvlayoutIdentity{
    "@(#) AXO: ZEV.ZVLAYOUT, version: 0001 on 12/14/26 09:00:00", 9, 696, 20,
    ZEVTableDescription::SortOnKey};
constexpr std::array<const char*, 0> zvlayoutFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zvlayoutExtraKeywords{};
}  // namespace

ZEV_TABLE_DEFINE(zvlayout, ZVLAYOUT, ZVLAYOUT_COLUMNS, zvlayoutIdentity, zvlayoutFilters,
                 zvlayoutExtraKeywords)

ZEVResourceAnchor* zev_zvlayout_agent::buildQueryAnchor(const ZEVTableFilterValues&) { return nullptr; }
