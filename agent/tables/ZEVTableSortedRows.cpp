#include "agent/tables/ZEVTableSortedRows.h"

#include "agent/core/ZEVExtendedFilter.h"
#include "agent/core/ZEVSortedSample.h"
#include "agent/runtime/ZEVTrace.h"
#include "platform/framework/ConsoleSpool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <unistd.h>

ZEV_TRACE_UNIT("ZEVTSORT");

namespace {

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, char* data, std::size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += n;
    }
    return true;
}

}  // namespace

ZEVTableSortedRows::ZEVTableSortedRows(std::size_t rowSize, const ZEVAgent::ExtendedFilter& filter,
                                       std::size_t bound, std::function<int()> openFile)
    : rowSize_(rowSize ? rowSize : 1),
      filter_(filter),
      bound_(std::max(bound, rowSize_)),
      openFile_(openFile ? std::move(openFile) : std::function<int()>(&ConsoleSpool::OpenTemporaryFile)) {}

ZEVTableSortedRows::~ZEVTableSortedRows() {
    if (fd_ >= 0) ::close(fd_);
}

void ZEVTableSortedRows::add(long long sortValue, const char* row) {
    values_.push_back(sortValue);
    memory_.append(row, rowSize_);
    if (memory_.size() >= bound_ && !fileFailed_) spill();
}

void ZEVTableSortedRows::spill() {
    ZEV_ENTRY("ZEVTableSortedRows::spill", ZEV_PRIVATE);
    if (fd_ < 0) {
        fd_ = openFile_();
        if (fd_ < 0) {
            fileFailed_ = true;
            ZEV_TRACE_ERROR("Sorted rows kept in memory: no temporary file: %s", std::strerror(errno));
            return;
        }
    }
    if (!writeAll(fd_, memory_.data(), memory_.size())) {
        // What was written of this piece is dropped again; the piece stays in memory.
        const int error = errno;
        (void)!::ftruncate(fd_, static_cast<off_t>(spilledRows_ * rowSize_));
        fileFailed_ = true;
        ZEV_TRACE_ERROR("Sorted rows kept in memory: the temporary file cannot be written: %s",
                        std::strerror(error));
        return;
    }
    spilledRows_ += memory_.size() / rowSize_;
    memory_.clear();
}

bool ZEVTableSortedRows::spools(unsigned limit, std::size_t rowSize) {
    return limit == 0 || limit > DefaultBound / (rowSize ? rowSize : 1);
}

bool ZEVTableSortedRows::forEach(const std::function<void(const char* row)>& each, unsigned limit) const {
    ZEV_ENTRY("ZEVTableSortedRows::forEach", ZEV_PRIVATE);
    // The arrival numbers in the filter's order; a stable sort keeps equal values as they came.
    std::vector<std::uint32_t> order(values_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return ZEVAgent::SortedSample::compareValues(values_[a], values_[b], filter_) < 0;
    });
    if (limit != 0 && limit < order.size()) order.resize(limit);
    std::string row(rowSize_, '\0');
    for (std::uint32_t at : order) {
        if (at < spilledRows_) {
            if (!readAll(fd_, &row[0], rowSize_, static_cast<off_t>(at) * static_cast<off_t>(rowSize_))) {
                ZEV_TRACE_ERROR("Sorted rows cut: row %u cannot be read back: %s", static_cast<unsigned>(at),
                                std::strerror(errno));
                ZEV_RETURN(false);
            }
        } else {
            std::memcpy(&row[0], memory_.data() + (at - spilledRows_) * rowSize_, rowSize_);
        }
        each(row.data());
    }
    ZEV_RETURN(true);
}
