/*
 * Each member takes the mutex and then reads or rewrites the told status, the told source or the
 * admitted process; the two checks that answer news record what they answered, so the same reason
 * is not news twice.
 */
#include "agent/appserver/ZEVDataUnavailableNotices.h"

bool ZEVDataUnavailableNotices::serverNotRunning(int status, int completes) {
    std::lock_guard<std::mutex> hold(mutex);
    toldSource = NoSource;
    // Example: status 3 was told; a later call with status 5 and completes 3 is no news, yet 5 is
    // recorded, so a later 5 is no news either and 7 would be.
    const bool news = toldStatus != status && toldStatus != completes;
    toldStatus = status;
    return news;
}

bool ZEVDataUnavailableNotices::collectorDisabled(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
    // A source kept quiet is not marked: it was never told, so it is news once the told
    // source's reason has gone.
    if (toldSource != NoSource) return false;
    toldSource = dataSource;
    return true;
}

void ZEVDataUnavailableNotices::collectorAdmitted(unsigned processId) {
    std::lock_guard<std::mutex> hold(mutex);
    toldSource = NoSource;
    admittedProcess = processId;
}

bool ZEVDataUnavailableNotices::collectorAdmittedFor(unsigned processId) {
    std::lock_guard<std::mutex> hold(mutex);
    // The -1 of none never equals an unsigned process id widened to long long, so this answers
    // false until collectorAdmitted has run.
    return admittedProcess == static_cast<long long>(processId);
}

void ZEVDataUnavailableNotices::serverRunning() {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
}

void ZEVDataUnavailableNotices::collectorEnabled(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    toldStatus = NoStatus;
    if (toldSource == dataSource) toldSource = NoSource;
}

void ZEVDataUnavailableNotices::collectionSwitchedOn(int dataSource) {
    std::lock_guard<std::mutex> hold(mutex);
    if (toldSource == dataSource) toldSource = NoSource;
}
