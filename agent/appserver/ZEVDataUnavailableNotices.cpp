#include "agent/appserver/ZEVDataUnavailableNotices.h"

std::uint64_t ZEVDataUnavailableNotices::bitOf(int dataSource) {
    // Sources are small numbers; anything else shares the top bit rather than shifting out.
    return dataSource >= 0 && dataSource < 63 ? std::uint64_t{1} << dataSource : std::uint64_t{1} << 63;
}

bool ZEVDataUnavailableNotices::serverNotRunning(int status) {
    std::lock_guard<std::mutex> hold(mutex);
    toldSources = 0;
    if (toldStatus == status) return false;
    toldStatus = status;
    return true;
}

bool ZEVDataUnavailableNotices::collectorDisabled(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
    const std::uint64_t bit = bitOf(dataSource);
    if (toldSources & bit) return false;
    toldSources |= bit;
    return true;
}

void ZEVDataUnavailableNotices::serverRunning() {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
}

void ZEVDataUnavailableNotices::collectorEnabled(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
    toldSources &= ~bitOf(dataSource);
}
