#include "ZEVAPPTFTable.h"

#include "agent/runtime/ZEVPipe.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/runtime/ZEVUtilities.h"
#include "agent/tables/ZEVAPPTRTable.h"
#include "agent/tables/ZEVTraceFileReader.h"
#include "platform/rw/RWCString.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

ZEV_TRACE_UNIT("DOV130");

namespace {

const char* const FieldNames[] = {"server_nam", "srvi_name", "st_time", "work_type", "work_nm1", "pid",
                                  "end_of_fields"};

void putText(char* field, std::size_t width, const char* text, std::size_t length) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, std::min(width, length));
}

// A summary value: every "##" becomes "#", blanks stay.
std::string unescaped(const char* text, std::size_t length) {
    std::string value;
    value.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        value.push_back(text[i]);
        if (text[i] == '#' && i + 1 < length && text[i + 1] == '#') ++i;
    }
    return value;
}

// Leading blanks and a sign allowed, digits up to the first other character; 0 without any.
long long decimal(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

int heldToInt(long long value) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

void putStamp(char* field, long long milliseconds) {
    char stamp[17] = {0};
    ZEVTime time;
    time.convertFromJavaTime(milliseconds);
    time.getVUTime(stamp, sizeof stamp);
    putText(field, 16, stamp, std::strlen(stamp));
}

long long secondsAsMilliseconds(long long seconds) {
    constexpr long long limit = LLONG_MAX / 1000;
    return std::max(-limit, std::min(limit, seconds)) * 1000;
}

// Seconds from the summary's start to the file's last change, -1 when the change came first. A
// start near either end of the 64-bit range is the file's text, not a clock: the gap saturates.
int elapsedSeconds(long long modified, long long start) {
    long long interval = 0;
    if (__builtin_sub_overflow(modified, start, &interval)) interval = start < 0 ? LLONG_MAX : LLONG_MIN;
    return interval < 0 ? -1 : heldToInt(interval);
}

// The run of digits that ends right before the path's last ".".
int traceIdOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (!dot) return 0;
    const char* first = dot;
    while (first > path && first[-1] >= '0' && first[-1] <= '9') --first;
    if (first == dot) return 0;
    return heldToInt(decimal(std::string(first, dot)));
}

using Pass = ZEVTablePassOf<zev_zevapptf_agent, zev_zevapptf_data_t>;

void zevapptfPass(Pass& pass) {
    ZEV_ENTRY("ZEVAPPTF_AGENT_NAME::TakeSample", ZEV_PUBLIC);
    const std::string directory = zev_zevapptf_agent::traceDirectory();
    ZEVAgent* agent = ZEVAgent::getAgent();
    const RWCString systemName = agent ? agent->getCurrentSystemName() : RWCString("");
    const char* origin = pass->filters().text(0);
    // A folder or a file that is gone, or is no folder or trace file the table reads, gives no
    // rows, as it holds none to show; one that could not be had now (no descriptor or memory
    // to spare, a failing disk), a file whose summary cannot be read, or a listing that fails
    // before the row limit is reached, had rows the answer now lacks, and the request is told so.
    bool listingFailed = false;
    bool summaryFailed = false;
    for (const std::string& path : zev_zevapptf_agent::readDirectory(directory.c_str(), 0, &listingFailed)) {
        if (!pass->wantsMore()) break;
        zev_zevapptf_data_t row;
        std::memset(&row, ' ', sizeof row);
        row.int_time = row.trace_id = row.work_type = row.pid = -1;
        if (!zev_zevapptf_agent::getSummaryInfo(path.c_str(), &row, &summaryFailed)) continue;
        putText(row.originnode, sizeof row.originnode, origin, std::strlen(origin));
        putText(row.node_name, sizeof row.node_name, systemName.data(), systemName.length());
        pass.add(&row, nullptr);
    }
    if (summaryFailed || (listingFailed && pass->wantsMore())) pass->request().RowsLost(vuaxo::RowsNotRead);
}

}  // namespace

// Defined before the row source names it: the source's checks of it are then constants.
void setRow(zev_zevapptf_data_t* row, const zev_zevapptf_data_t* file, const ZEVApplicationServerBase*) {
    *row = *file;
}

namespace {

constexpr auto zevapptfIdentity =
    ZEVTableDescription::Identity{"@(#) AXO: ZEV.ZEVAPPTF", 0, 688, 20, ZEVTableDescription::SortOnKey}
        .withTakeSampleName("ZEVAPPTF_AGENT_NAME::TakeSample");
constexpr std::array<const char*, 0> zevapptfFilters{};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevapptfExtraKeywords{};
constexpr ZEVTableOwnSource<zev_zevapptf_agent, zev_zevapptf_data_t> zevapptfSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaRowLimit, &zevapptfPass, &setRow};

}  // namespace

ZEV_TABLE_DEFINE_PASS(zevapptf, ZEVAPPTF, ZEVAPPTF_COLUMNS, zevapptfIdentity, zevapptfFilters,
                      zevapptfExtraKeywords, zevapptfSource)

int zev_zevapptf_agent::getSummaryInfo(const char* path, zev_zevapptf_data_t* row, bool* rowsLost) {
    ZEV_ENTRY("zev_zevapptf_agent::getSummaryInfo", ZEV_PUBLIC);
    ZEVTraceFileReader file;
    struct stat status;
    if (!path || !file.open(path, &status)) {
        const int error = path ? file.error() : EINVAL;
        ZEVPipe::logSystemCallFailure(__FILE__, "zev_zevapptf_agent::getSummaryInfo", __LINE__, "YLT_FOPEN",
                                      error);
        ZEV_TRACE_ERROR("Failure in opening file: %s", path ? path : "");
        if (rowsLost && ZEVTraceFileReader::rowsHeldBack(error)) *rowsLost = true;
        ZEV_RETURN(0);
    }
    const long long modified = static_cast<long long>(status.st_mtime);
    putStamp(row->sdate_time, secondsAsMilliseconds(modified));
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        ZEV_TRACE_DUMP(TAV6_FLOW, &status, sizeof status, "stat area for file follows");
        ZEV_TRACE_FLOW("Value of st_mtime is %lld", modified);
    }
    std::string line;
    bool ended = false;
    file.readLine(line, ended);
    // What a failed read leaves is no summary: the file's row would show columns it never had.
    if (file.failed()) {
        file.reportFailure(__FILE__, "zev_zevapptf_agent::getSummaryInfo", __LINE__);
        ZEV_TRACE_ERROR("Failure in reading file: %s", path);
        if (rowsLost) *rowsLost = true;
        ZEV_RETURN(0);
    }
    if (file.skipped()) ZEV_TRACE_ERROR("Summary line of %s cut at %zu bytes", path, line.size());
    ZEV_TRACE_FLOW("Summary trace line read: %.512s", line.c_str());
    row->trace_id = traceIdOf(path);

    const char* text = line.c_str();
    const std::size_t length = std::strlen(text);  // a zero byte ends the summary
    std::size_t cursor = 0;
    for (int field = 0; field < 6 && cursor <= length; ++field) {
        const int separator = zev_zevapptr_agent::index(text + cursor, '#');
        const std::size_t end = separator < 0 ? length : cursor + static_cast<std::size_t>(separator);
        const std::string value = unescaped(text + cursor, end - cursor);
        ZEV_TRACE_FLOW("Field: %s = %s", FieldNames[field], value.c_str());
        if (value != " ") {
            switch (field) {
            case 0:
                putText(row->server_nam, sizeof row->server_nam, value.data(), value.size());
                break;
            case 2: {
                const long long start = decimal(value);
                putStamp(row->st_time, secondsAsMilliseconds(start));
                row->int_time = elapsedSeconds(modified, start);
                break;
            }
            case 3:
                row->work_type = heldToInt(decimal(value));
                break;
            case 4:
                putText(row->work_nm1, sizeof row->work_nm1, value.data(), value.size());
                break;
            case 5:
                row->pid = heldToInt(decimal(value));
                break;
            default:
                break;
            }
        }
        if (separator < 0) break;
        cursor = end + 1;
    }
    ZEV_RETURN(1);
}

std::vector<std::string> zev_zevapptf_agent::readDirectory(const char* directory, int allEntries,
                                                           bool* rowsLost) {
    ZEV_ENTRY("zev_zevapptf_agent::readDirectory", ZEV_PUBLIC);
    std::vector<std::string> paths;
    paths.reserve(32);
    DIR* entries = directory ? opendir(directory) : nullptr;
    if (!entries) {
        const int error = directory ? errno : EINVAL;
        ZEVPipe::logSystemCallFailure(__FILE__, "zev_zevapptf_agent::readDirectory", __LINE__, "YLT_OPENDIR",
                                      error);
        ZEV_TRACE_ERROR("Failure in accessing: %s", directory ? directory : "");
        if (rowsLost && ZEVTraceFileReader::rowsHeldBack(error)) *rowsLost = true;
        ZEV_RETURN(paths);
    }
    std::string prefix(directory);
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    for (;;) {
        // readdir answers null at the end and on a failure alike; only errno tells them apart.
        errno = 0;
        struct dirent* entry = readdir(entries);
        if (!entry) {
            if (errno == 0) break;
            ZEVPipe::logSystemCallFailure(__FILE__, "zev_zevapptf_agent::readDirectory", __LINE__,
                                          ("readdir " + std::string(directory)).c_str(), errno);
            ZEV_TRACE_ERROR("Failure in reading: %s", directory);
            if (rowsLost) *rowsLost = true;
            break;
        }
        const char* name = entry->d_name;
        const std::size_t length = std::strlen(name);
        std::string path = prefix + name;
        if (!allEntries) {
            if (length <= 4 || std::strcmp(name + length - 4, ".trc") != 0) continue;
            if (!ZEVAgent::isSimpleFileName(RWCString(name))) continue;
            // Only regular files: a link, a FIFO or a directory named like a trace is none. An
            // entry whose kind cannot be had now is listed all the same: the reader's open, which
            // takes nothing but a regular file either, decides.
            struct stat status;
            if (lstat(path.c_str(), &status) != 0 ? !ZEVTraceFileReader::rowsHeldBack(errno)
                                                  : !S_ISREG(status.st_mode))
                continue;
        }
        paths.push_back(std::move(path));
    }
    closedir(entries);
    ZEV_RETURN(paths);
}

std::string zev_zevapptf_agent::traceDirectory() {
    const RWCString example = ZEVAgent::getAppTraceFilePath(0);
    const std::string path(example.data(), example.length());
    return path.substr(0, path.rfind('/') + 1);
}

int zev_zevapptf_agent::summaryServerName(const char* path, RWCString& serverName) {
    zev_zevapptf_data_t row;
    std::memset(&row, ' ', sizeof row);
    if (!getSummaryInfo(path, &row)) return 0;
    std::size_t length = sizeof row.server_nam;
    while (length > 0 && row.server_nam[length - 1] == ' ') --length;
    serverName = RWCString(row.server_nam, length);
    return 1;
}
