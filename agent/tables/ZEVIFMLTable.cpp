/*
 * Describes ZEVIFML to the table framework. The identity ties it to in-flight summaries (sample
 * type 64) with 2220-byte rows and fixes the new-sample setting instead of taking it from PARMA. A
 * sample test drops every summary but those holding 3 in key 1160. The keyword rows map sortable
 * columns to sample keys, and buildQueryAnchor turns the request's filter values into the anchor
 * that picks the summaries.
 */
#include "ZEVIFMLTable.h"

#include "agent/anchors/ZEVInflightSummaryAnchor.h"
#include "agent/records/ZEVSample.h"

ZEV_TRACE_UNIT("DOV130");

namespace {
// Only the summaries whose key 1160 holds exactly 3 make rows, and only they are sorted.
bool selected(vuaxo&, const ZEVSample& sample, const ZEVApplicationServerBase*) {
    return sample.getNumericData(1160) == 3;
}

// 2220 is the row width: the last column, i23, starts at 2092 and is 128 wide. Absent integer keys
// read as 0.
constexpr auto zevifmlIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVIFML, version: 0407 on 02/12/04 15:02:29", 64,
                                  2220, 20, ZEVTableDescription::SortOnKey}
        .withNewSample(ZEVTableDescription::AlwaysZero)
        .withAbsentInteger(0)
        .withSampleTest(&selected);
// buildQueryAnchor reads these filters at positions 2 to 7 in this order: pid and work type as
// numbers, the two work names as text, the work id (I19) as a number and the thread name (I21) as
// text.
constexpr std::array<const char*, 6> zevifmlFilters{{"I6", "I7", "I8", "I9", "I19", "I21"}};
// The rows of string keys sort nothing: a string key's numeric value is 0 in every sample.
constexpr std::array<ZEVAgent::_KeywordTable, 17> zevifmlKeywords{{{"i6", 4, 0},
                                                                  {"i7", 700, 0},
                                                                  {"i8", 701, 0},
                                                                  {"i9", 702, 0},
                                                                  {"i10", 1323, 0},
                                                                  {"i11", 1324, 0},
                                                                  {"i12", 1325, 0},
                                                                  {"i13", 1331, 0},
                                                                  {"i14", 1328, 0},
                                                                  {"i15", 1329, 0},
                                                                  {"i16", 1326, 0},
                                                                  {"i17", 1327, 0},
                                                                  {"i18", 1322, 0},
                                                                  {"i19", 1153, 0},
                                                                  {"i20", 1332, 0},
                                                                  {"i21", 1150, 0},
                                                                  {"i22", 1333, 0}}};
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevifml, ZEVIFML, ZEVIFML_COLUMNS, zevifmlIdentity, zevifmlFilters,
                          zevifmlKeywords)

// A 0 or an empty value matches any request; the work id is the filter's 32-bit number
// widened with its sign.
ZEVResourceAnchor* zev_zevifml_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    // A negative pid filter wraps in the unsigned cast, so -1 becomes 4294967295 and matches only
    // that number, not any.
    return new ZEVInflightSummaryAnchor(static_cast<unsigned>(values.integer(2)), values.text(4),
                                        values.text(5), values.text(7), values.integer(6),
                                        static_cast<int>(values.integer(3)));
}
