#include "agent/tables/ZEVTablePass.h"

#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/records/ZEVSample.h"
#include "agent/tables/ZEVTableDescription.h"
#include "agent/tables/ZEVTableFilterValues.h"
#include "agent/tables/ZEVTableSampling.h"

ZEVTablePass::ZEVTablePass(const Frame& frame, const char* subnode, RWBinaryTree* sorted)
    : frame_(frame), subnode_(subnode) {
    tableAgent = frame.request;
    extendedFilter = frame.extended;
    sortedSamples = sorted;
}

unsigned ZEVTablePass::rowLimit() const {
    return frame_.extended ? frame_.extended->getNumberToReturn() : 0;
}

bool ZEVTablePass::ascending() const {
    return frame_.extended && frame_.extended->getOrder() == ZEVAgent::ExtendedFilter::Ascending;
}

unsigned ZEVTablePass::getSamples(ZEVSampleCallback callback, const ZEVResourceAnchor& query,
                                  ZEVAgent::_SampleType kind, ZEVAgent::_GetNewSample wish) {
    return getSamples(subnode_, callback, query, kind, wish);
}

unsigned ZEVTablePass::getSamples(const char* subnode, ZEVSampleCallback callback,
                                  const ZEVResourceAnchor& query, ZEVAgent::_SampleType kind,
                                  ZEVAgent::_GetNewSample wish) {
    ZEVAgent* agent = ZEVAgent::getAgent();
    if (!agent) return ZEVReturnCode::UnableLocateApplicationServer;
    return agent->getSamples(callback, this, subnode, &query, kind, wish);
}

void ZEVTablePass::errorGettingSamples(unsigned rc) {
    errorGettingSamples(rc, frame_.table->identity.sampleType);
}

void ZEVTablePass::errorGettingSamples(unsigned rc, int sampleType) {
    failed_ = true;
    ZEVAgent::errorGettingSamples(request(), ZEVReturnCode(rc), subnode_,
                                  static_cast<ZEVSample::_SampleType>(sampleType));
}

bool ZEVTablePass::replaying() const { return frame_.state->replaying; }

bool ZEVTablePass::wantsMore() const {
    const ZEVTableRowSource* own = frame_.table->rowSource;
    if (!own || own->parma != ZEVTableRowSource::ParmaRowLimit) return true;
    const unsigned limit = rowLimit();
    return limit == 0 || handed_ < limit;
}

bool ZEVTablePass::add(const void* item, const ZEVSample* sample,
                       const ZEVApplicationServerBase* server) {
    if (!item || !frame_.workRow) return false;
    // A table without a row builder fills its rows from samples only.
    if (frame_.table->rowSource && !frame_.table->rowSource->build && !sample) return false;
    // A sorting pass keeps a clone, so rows are built after the source's lock is released.
    if (sample && ZEVAgent::SortedSample::collect(this, sample, server)) return true;
    if (!wantsMore()) return false;
    const ZEVTableDescription& table = *frame_.table;
    // Rows are numbered as they are built, before the framework's filter.
    const int rowNumber = table.rowNumbering >= 0 ? ++frame_.state->rowNumber : 0;
    if (table.rowSource && table.rowSource->build) {
        table.rowSource->build(frame_.workRow, item, server);
        for (int c = 0; c < table.numColumns && rowNumber; ++c)
            if (table.columns[c].source.kind == ZEVColumnSource::RowNumber)
                table.columns[c].putInteger(frame_.workRow, rowNumber);
    } else {
        ZEVTableSampling::fillRow(table, request(), frame_.workRow, sample, server, this, rowNumber);
    }
    ++handed_;
    handOn();
    return wantsMore();
}

void ZEVTablePass::handOn() {
    const ZEVTableDescription& table = *frame_.table;
    char* row = frame_.workRow;
    // A push of this TakeSample delivered the same row: the request has the event already.
    if (frame_.pushRecord && frame_.pushRecord->takeIfPushed(row, table.rowSize)) return;
    table.addData(request(), row, 1);
    ZEVTableSampling::traceRow(table, row, frame_.traceEntry, frame_.dumpRow);
}

void ZEVTablePass::replay(ZEVSampleCallback each) {
    RWBinaryTree* tree = sortedSamples;
    if (!tree || !frame_.extended) return;
    // The replay builds rows: the record no longer sorts.
    sortedSamples = nullptr;
    extendedFilter = nullptr;
    ZEVAgent::SortedSample::replay(*tree, *frame_.extended, each, *this);
    sortedSamples = tree;
}
