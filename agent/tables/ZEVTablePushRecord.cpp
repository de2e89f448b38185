/*
 * Implements the push record's four calls, each under its one mutex: open and close bracket a
 * TakeSample, delivered counts each pushed row by its bytes, and takeIfPushed uses one count up.
 */
#include "agent/tables/ZEVTablePushRecord.h"

#include "platform/framework/vuaxo.h"

void ZEVTablePushRecord::open() {
    std::lock_guard<std::mutex> hold(mutex_);
    rows_.clear();
    open_ = true;
}

void ZEVTablePushRecord::close() {
    std::lock_guard<std::mutex> hold(mutex_);
    open_ = false;
    rows_.clear();
}

void ZEVTablePushRecord::delivered(vuaxo& request) {
    // The push buffer of this thread's handle holds what the push inserted.
    std::lock_guard<std::mutex> hold(mutex_);
    if (!open_) return;
    const std::size_t size = request.RowSize();
    for (int i = 0, count = request.NumDataItems(); i < count; ++i)
        if (const char* row = request.Data(i)) ++rows_[std::string(row, size)];
}

bool ZEVTablePushRecord::takeIfPushed(const char* row, std::size_t size) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (rows_.empty()) return false;
    auto found = rows_.find(std::string(row, size));
    if (found == rows_.end()) return false;
    // A row pushed twice has a count of two, so two pulled copies are left out before the entry
    // goes.
    if (--found->second == 0) rows_.erase(found);
    return true;
}
