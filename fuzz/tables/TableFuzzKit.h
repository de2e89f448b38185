// What the table-row fuzzers share: every table of a group registered with the framework,
// each with one request open on it whose predicates make the framework's filter read the
// filled row, and the filling of a row with a guard byte after it.
#pragma once

#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableGroup.h"
#include "agent/tables/ZEVTableSampling.h"
#include "platform/framework/FrameworkTest.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/vuaxo.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct FuzzedTables {
    // Two text predicates, each a column name, an operator and a value.
    struct Predicate {
        const char* column;
        _IntfOper op;
        const char* value;
    };
    FuzzedTables(const ZEVTableGroup& group, Predicate first, Predicate second) {
        for (const ZEVTableEntry* entry : group) {
            entry->init();
            RequestDetail detail;
            detail.AddTextPredicate(first.column, first.op, first.value)
                .AddTextPredicate(second.column, second.op, second.value);
            requests.push_back(FrameworkTest::Open(entry->table, detail));
            tables.push_back(entry->description);
        }
    }
    // The table a byte picks and its open request, or nulls where there is none.
    std::pair<const ZEVTableDescription*, vuaxo*> pick(std::uint8_t byte) const {
        if (tables.empty()) return {nullptr, nullptr};
        std::size_t at = byte % tables.size();
        return {tables[at], requests[at] ? requests[at]->get() : nullptr};
    }

    std::vector<std::unique_ptr<FrameworkTest::Request>> requests;
    std::vector<const ZEVTableDescription*> tables;
};

// Fills the sample into a row of the table and offers it to the request; a column written
// beyond the row's size changes the guard byte and stops the run.
inline void fillAndOffer(const ZEVTableDescription& table, vuaxo& request, const ZEVSample* sample) {
    std::vector<char> bytes(table.rowSize + 1, '\x5a');
    ZEVTableSampling::fillRow(table, request, bytes.data(), sample, nullptr, nullptr, 1);
    if (bytes[table.rowSize] != '\x5a') __builtin_trap();
    table.addData(request, bytes.data(), 1);
}
