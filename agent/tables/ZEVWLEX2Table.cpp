/*
 * Defines the ZEVWLEX2 table from workload exception samples. The identity, filter names and sort
 * keywords go to ZEV_TABLE_DEFINE_KEYWORDS. Three columns are computed per row from the sample's
 * keys, and buildQueryAnchor turns a request's filter values into the anchor that selects samples.
 */
#include "ZEVWLEX2Table.h"

#include "agent/anchors/ZEVWorkloadExceptionAnchor.h"
#include "agent/records/ZEVSample.h"

#include <string>

ZEV_TRACE_UNIT("ZEVWLEX2");

namespace {
// 1444 is the row length: the last column, c75, starts at 1440 and is 4 bytes wide.
constexpr auto zevwlex2Identity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVWLEX2, version: 0405 on 01/30/04 11:41:48",
                                  36, 1444, 20, ZEVTableDescription::SortOnKey}
        .withAbsentInteger(0)
        .withEntryName("ZEVWKLEX")
        .withEnteredName("ZEVWKLEX")
        .withDumpName("zevwklex");
// buildQueryAnchor reads the filter values at positions 2 to 5 in this order, so reordering these
// names changes what it receives.
constexpr std::array<const char*, 4> zevwlex2Filters{{"PID", "WORK_NM1", "WORK_NM2", "WORK_TYPE"}};
// "c3" sorts by the response time, as "c11" does; percents, texts and work_type have no row.
constexpr std::array<ZEVAgent::_KeywordTable, 39> zevwlex2Keywords{{
     {"pid", 4, 0},
     {"c3", 812, 0},
     {"c11", 812, 0},
     {"c12", 706, 0},
     {"c13", 707, 0},
     {"c15", 708, 0},
     {"c16", 709, 0},
     {"c18", 710, 0},
     {"c19", 711, 0},
     {"c21", 712, 0},
     {"c22", 713, 0},
     {"c24", 714, 0},
     {"c25", 715, 0},
     {"c27", 716, 0},
     {"c28", 717, 0},
     {"c30", 718, 0},
     {"c31", 719, 0},
     {"c33", 720, 0},
     {"c34", 721, 0},
     {"c36", 722, 0},
     {"c37", 723, 0},
     {"c39", 724, 0},
     {"c40", 725, 0},
     {"c45", 728, 0},
     {"c46", 729, 0},
     {"c48", 730, 0},
     {"c49", 731, 0},
     {"c61", 734, 0},
     {"c62", 735, 0},
     {"c55", 736, 0},
     {"c56", 737, 0},
     {"c58", 738, 0},
     {"c59", 739, 0},
     {"c53", 732, 0},
     {"c64", 733, 0},
     {"c66", 740, 0},
     {"c67", 741, 0},
     {"c69", 742, 0},
     {"c70", 743, 0}}};
// The User workload type, whose exception text c54 does not show.
constexpr int UserWorkload = 3;
// Matches the 128-byte width of the work_nm2 column, which must hold the name, two parentheses and
// the text.
constexpr int Name2Width = 128;
}  // namespace

ZEV_TABLE_DEFINE_KEYWORDS(zevwlex2, ZEVWLEX2, ZEVWLEX2_COLUMNS, zevwlex2Identity, zevwlex2Filters,
                          zevwlex2Keywords)

void zevwlex2::c3(ZEVTableRowContext& context) {
    // Only the low 32 bits are kept, and dividing by 1000 gives whole seconds: 2999 becomes 2.
    const int responseTime = static_cast<int>(context.sample->getNumericData(812) & 0xffffffff);
    context.setInteger(responseTime / 1000);
}

void zevwlex2::work_nm2(ZEVTableRowContext& context) {
    std::string name = context.sample->getStringData(702).data();
    std::string text = context.sample->getStringData(814).data();
    // The room is what the text may use after the name and the two parentheses. It is signed so
    // that a long name gives a negative value. With a 100-character name the room is 26, so a
    // 40-character text becomes its first 23 characters plus "...", 128 characters in all.
    const long long room = Name2Width - 2 - static_cast<long long>(name.size());
    if (!text.empty() && room >= 0 && static_cast<long long>(text.size()) > room) {
        // A room of 0 to 2 cannot even hold "...", so the text is dropped and the name stands
        // alone.
        if (room < 3)
            text.clear();
        else
            text = text.substr(0, static_cast<std::size_t>(room - 3)) + "...";
    }
    if (!text.empty()) name += "(" + text + ")";
    context.setText(name.c_str());
}

void zevwlex2::c54(ZEVTableRowContext& context) {
    // work_type is read from the row being built, not from the sample, so it must already be
    // filled; the column list puts it before c54.
    const bool user = context.rowAs<zev_zevwlex2_data_t>().work_type == UserWorkload;
    context.setText(user ? "" : context.sample->getStringData(814).data());
}

// Zeroes and empty names match every workload; the anchor does not compare the process id,
// so a PID narrows the rows through the framework's filter.
ZEVResourceAnchor* zev_zevwlex2_agent::buildQueryAnchor(const ZEVTableFilterValues& values) {
    return new ZEVWorkloadExceptionAnchor(static_cast<unsigned>(values.integer(2)), values.text(3),
                                          values.text(4), static_cast<int>(values.integer(5)));
}
