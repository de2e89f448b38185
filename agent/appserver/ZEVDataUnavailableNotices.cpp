#include "agent/appserver/ZEVDataUnavailableNotices.h"

std::uint64_t ZEVDataUnavailableNotices::bitOf(int dataSource) {
    // Sources are small numbers; anything else shares the top bit rather than shifting out.
    return dataSource >= 0 && dataSource < 63 ? std::uint64_t{1} << dataSource : std::uint64_t{1} << 63;
}

bool ZEVDataUnavailableNotices::serverNotRunning(int status, int completes) {
    std::lock_guard<std::mutex> hold(mutex);
    toldSources = 0;
    const bool news = toldStatus != status && toldStatus != completes;
    toldStatus = status;
    return news;
}

bool ZEVDataUnavailableNotices::collectorDisabled(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
    const bool news = toldSources == 0;
    toldSources |= bitOf(dataSource);
    return news;
}

void ZEVDataUnavailableNotices::collectorAdmitted() {
    std::lock_guard<std::mutex> hold(mutex);
    toldSources = 0;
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
