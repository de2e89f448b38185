#include "ZEVAPPTRTable.h"

#include "agent/runtime/ZEVPipe.h"
#include "agent/runtime/ZEVReturnCode.h"
#include "agent/runtime/ZEVTime.h"
#include "agent/tables/ZEVAPPTFTable.h"
#include "platform/rw/RWCString.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

ZEV_TRACE_UNIT("ZEVAPPTR");

namespace {

constexpr std::size_t TextBuffer = 512;

// One buffer per routine and thread: requests on two threads never share one.
thread_local char substringBuffer[TextBuffer];
thread_local char decodeBuffer[TextBuffer];
thread_local char encodeBuffer[TextBuffer];

bool isWhite(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void putText(char* field, std::size_t width, const char* text) {
    std::memset(field, ' ', width);
    std::memcpy(field, text, strnlen(text, width));
}

int heldToInt(long long value) {
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

void putStamp(char* field, long long milliseconds) {
    char stamp[17] = {0};
    ZEVTime time;
    time.convertFromJavaTime(milliseconds);
    time.getVUTime(stamp, sizeof stamp);
    putText(field, 16, stamp);
}

// The cursor's next field: its decoded value, the cursor moved past its separator. False
// when no separator follows (unless the line's end may close it).
bool nextField(const char*& cursor, const char*& value, bool lineEndCloses = false) {
    int end = zev_zevapptr_agent::index(cursor, '#');
    const bool separated = end >= 0;
    if (!separated) {
        if (!lineEndCloses) return false;
        end = static_cast<int>(std::min<std::size_t>(std::strlen(cursor), INT_MAX));
    }
    value = zev_zevapptr_agent::decode(zev_zevapptr_agent::substring(cursor, 0, end));
    cursor += end + (separated ? 1 : 0);
    return true;
}

// A record as read, with its full time.
struct ReadRecord {
    zev_zevapptr_data_t row;
    long long time;
};

// A thread's name as the threads list keeps it, into `key` (whose room is reused). A row's
// blank-padded column cannot tell it: a name cut at the column's width may end in a blank.
const std::string& threadKey(const char* name, std::string& key) {
    return key.assign(name, strnlen(name, ZEVThreadsQueue::NameWidth));
}

using Pass = ZEVTablePassOf<zev_zevapptr_agent, zev_zevapptr_data_t>;

// Entries are queued, exits matched against the oldest open entry of the same class,
// method, thread and level: the row's time becomes the elapsed milliseconds.
void completeTime(zev_zevapptr_agent& agent, zev_zevapptr_data_t& row, long long time) {
    ZEV_ENTRY("zev_zevapptr_agent::completeTime", ZEV_PUBLIC);
    switch (row.event) {
    case 1:
    case 4:
        if (agent.events.full())
            ZEV_TRACE_ERROR("Event queue is full.\n");
        else
            agent.events.addEntry(row, time);
        row.time = 0;
        break;
    case 2:
    case 5: {
        long long entered = 0;
        if (agent.events.pullEntry(row, entered)) {
            row.time = heldToInt(time - entered);
        } else {
            ZEV_TRACE_ERROR("Event not found.\n");
            if (ZEV_TRACE_ON(TAV6_ERROR)) ZEVEventsQueue::printEvent(&row);
            row.time = 0;
        }
        break;
    }
    default:
        row.time = 0;
        break;
    }
}

// A read of the trace file failed at this line: the records from there on are rows the
// answer lacks, which the request is told (the rows read before still come).
void lostToRead(zev_zevapptr_agent& agent, long lineNumber) {
    ZEV_ENTRY("zev_zevapptr_agent::lostToRead", ZEV_PUBLIC);
    agent.file.reportFailure(__FILE__, "ZEVAPPTR_AGENT_NAME::TakeSample", __LINE__);
    ZEV_TRACE_ERROR("Application Trace File %s not read from line %ld.\n", agent.fileName.c_str(),
                    lineNumber);
    agent.RowsLost(vuaxo::RowsNotRead);
}

void zevapptrPass(Pass& pass) {
    ZEV_ENTRY("ZEVAPPTR_AGENT_NAME::TakeSample", ZEV_PUBLIC);
    zev_zevapptr_agent& agent = pass.agent();
    zev_zevapptr_data_t& row = agent.row;
    std::memset(&row, 0, sizeof row);
    putText(row.originnode, sizeof row.originnode, pass->filters().text(0));
    row.trace_id = heldToInt(pass->filters().integer(2));
    char stamp[17] = {0};
    ZEVTime().getVUTime(stamp, sizeof stamp);
    putText(row.sdate_time, sizeof row.sdate_time, stamp);
    ZEVAgent* host = ZEVAgent::getAgent();
    const RWCString systemName = host ? host->getCurrentSystemName() : RWCString("");
    putText(row.node_name, sizeof row.node_name, systemName.data());

    long limit = static_cast<long>(pass->rowLimit());
    agent.sortOrder = pass->extended() && !pass->ascending() ? 1 : 0;
    if (limit <= 0) {
        limit = zev_zevapptr_agent::DefaultRows;
        ZEV_TRACE_FLOW("Take Action Number To Return limited to %i.\n", static_cast<int>(limit));
    }
    agent.rowsEmitted = 0;
    agent.threads.initialize();
    agent.threads.setCompareElement(&ZEVThreadsQueue::cmpThreadAscending);
    if (agent.open() != 0) {
        ZEV_TRACE_ERROR("File not opened: %s.\n", agent.fileName.c_str());
        // A file that is gone or refused holds no rows to show; one that could not be had for
        // any other cause (no descriptor or memory to spare, a failing disk) holds rows the
        // answer lacks.
        const int error = agent.file.error();
        if (ZEVTraceFileReader::rowsHeldBack(error)) {
            ZEVPipe::logSystemCallFailure(__FILE__, "ZEVAPPTR_AGENT_NAME::TakeSample", __LINE__,
                                          ("open " + agent.fileName).c_str(), error);
            agent.RowsLost(vuaxo::RowsNotRead);
        }
        return;
    }
    std::string line;
    bool ended = false;
    if (!agent.file.readLine(line, ended)) {
        if (agent.file.failed())
            lostToRead(agent, 1);
        else
            ZEV_TRACE_ERROR("Application Trace File contains no data.\n");
        agent.close();
        return;
    }
    agent.firstResult = agent.processFirst(line.c_str());
    if (agent.firstResult == -1) {
        ZEV_TRACE_ERROR("File format not supported.\n");
        agent.close();
        return;
    }

    // One read: each thread's records in file order.
    std::unordered_map<std::string, std::vector<ReadRecord>> byThread;
    long lineNumber = 1;
    while (agent.file.readLine(line, ended)) {
        if (++lineNumber > limit + 1) {
            ZEV_TRACE_FLOW("File records ignored after line %i.\n", static_cast<int>(limit + 1));
            break;
        }
        if (agent.file.skipped())
            ZEV_TRACE_ERROR("Line %ld cut at %zu bytes, %zu skipped.\n", lineNumber, line.size(), agent.file.skipped());
        const int rc = agent.processTrc(line.c_str(), ended);
        if (rc == zev_zevapptr_agent::NotARecord)
            ZEV_TRACE_ERROR("Application Trace data not found: Line %ld.\n", lineNumber);
        else if (rc == zev_zevapptr_agent::Record)
            byThread[agent.recordThread].push_back(ReadRecord{row, agent.recordTime});
    }
    // A line past the ones looked at holds no row: a read that fails there loses nothing.
    if (agent.file.failed() && lineNumber <= limit) lostToRead(agent, lineNumber + 1);
    agent.close();

    if (agent.sortOrder) agent.threads.setCompareElement(&ZEVThreadsQueue::cmpThreadDescending);
    agent.threads.sort();
    if (ZEV_TRACE_ON(TAV6_FLOW)) {
        if (agent.sortOrder)
            ZEV_TRACE_FLOW("Threads (Sorted Descending) currently holds %d items.\n", agent.threads.size());
        else
            ZEV_TRACE_FLOW("Threads (Sorted Ascending) currently holds %d items.\n", agent.threads.size());
        agent.threads.print();
    }
    bool more = true;
    std::size_t threadsHandedOn = 0;
    std::string thread;
    while (more && !agent.threads.empty()) {
        auto found = byThread.find(threadKey(static_cast<const char*>(agent.threads.remove()), thread));
        if (found == byThread.end()) continue;
        ++threadsHandedOn;
        agent.events.initialize();
        for (ReadRecord& record : found->second) {
            row = record.row;
            completeTime(agent, row, record.time);
            ++agent.rowsEmitted;
            if (!pass.add(&row, nullptr) || agent.rowsEmitted >= limit) {
                more = false;
                break;
            }
        }
    }
    // A thread whose name found no room in the threads list (its block could not be
    // allocated) had records read that no turn hands on: rows the answer lacks, which the
    // request is told. The records of a thread past the list's capacity are never read into
    // a turn, and threads left when the row limit ends the turns lost nothing.
    if (more && threadsHandedOn < byThread.size()) {
        ZEV_TRACE_ERROR("Records of %zu threads not kept: no storage for their names.\n",
                        byThread.size() - threadsHandedOn);
        agent.RowsLost(vuaxo::RowsNotTaken);
    }
    if (ZEV_TRACE_ON(TAV6_ERROR)) {
        if (!agent.events.empty()) {
            ZEV_TRACE_ERROR("Events currently holds %d items.\n", agent.events.size());
            agent.events.print();
        }
        if (!agent.threads.empty()) {
            ZEV_TRACE_ERROR("Threads currently holds %d items.\n", agent.threads.size());
            agent.threads.print();
        }
        if (agent.sortOrder)
            ZEV_TRACE_ERROR("Application Trace Detailed Report (Sorted Descending) %s processed %ld rows.\n",
                            agent.fileName.c_str(), agent.rowsEmitted);
        else
            ZEV_TRACE_ERROR("Application Trace Detailed Report (Sorted Ascending) %s processed %ld rows.\n",
                            agent.fileName.c_str(), agent.rowsEmitted);
    }
}

}  // namespace

// Defined before the row source names it: the source's checks of it are then constants.
void setRow(zev_zevapptr_data_t* row, const zev_zevapptr_data_t* record, const ZEVApplicationServerBase*) {
    *row = *record;
}

namespace {

constexpr auto zevapptrIdentity = ZEVTableDescription::Identity{
    "@(#) AXO: ZEV.ZEVAPPTR", 0, 1336, 25, ZEVTableDescription::SortOnKey}
                                      .withAbsentInteger(0);
constexpr std::array<const char*, 1> zevapptrFilters{{"TRACE_ID"}};
constexpr std::array<ZEVAgent::_KeywordTable, 0> zevapptrExtraKeywords{};
constexpr ZEVTableOwnSource<zev_zevapptr_agent, zev_zevapptr_data_t> zevapptrSource{
    ZEVTableRowSource::OncePerRequest, ZEVTableRowSource::ParmaRowLimit, &zevapptrPass, &setRow};

}  // namespace

ZEV_TABLE_DEFINE_PASS(zevapptr, ZEVAPPTR, ZEVAPPTR_COLUMNS, zevapptrIdentity, zevapptrFilters,
                      zevapptrExtraKeywords, zevapptrSource)

// ---- the file -------------------------------------------------------------------------------

std::string zev_zevapptr_agent::getFileName() {
    if (!ZEVAgent::getAgent()) {
        fileName.clear();
        return fileName;
    }
    const RWCString path = ZEVAgent::getAppTraceFilePath(row.trace_id);
    fileName.assign(path.data(), path.length());
    std::replace(fileName.begin(), fileName.end(), '\\', '/');
    return fileName;
}

int zev_zevapptr_agent::open() {
    const std::string path = getFileName();
    if (path.empty() || !file.open(path.c_str())) return static_cast<int>(ZEVReturnCode::UnableOpenRequestedFile);
    return 0;
}

int zev_zevapptr_agent::reset() {
    file.reset();
    return 0;
}

int zev_zevapptr_agent::close() {
    file.close();
    return 0;
}

int zev_zevapptr_agent::processFirst(const char*) {
    zev_zevapptf_data_t summary;
    std::memset(&summary, 0, sizeof summary);
    bool rowsLost = false;
    if (!zev_zevapptf_agent::getSummaryInfo(fileName.c_str(), &summary, &rowsLost)) {
        // A summary that could not be had is a file whose rows are lost, not one without rows.
        if (rowsLost) RowsLost(vuaxo::RowsNotRead);
        return -1;
    }
    char name[sizeof summary.server_nam + 1] = {0};
    std::memcpy(name, summary.server_nam, sizeof summary.server_nam);
    putText(row.server_nam, sizeof row.server_nam, name);
    char stamp[sizeof summary.sdate_time + 1] = {0};
    std::memcpy(stamp, summary.sdate_time, sizeof summary.sdate_time);
    putText(row.sdate_time, sizeof row.sdate_time, stamp);
    row.pid = summary.pid;
    return 1;
}

int zev_zevapptr_agent::processTrc(const char* line, bool ended) {
    const char* cursor = line;
    const char* value = nullptr;
    if (!nextField(cursor, value)) return NotARecord;
    putText(row.thread, sizeof row.thread, value);
    char name[ZEVThreadsQueue::NameWidth] = {0};
    std::memcpy(name, value, strnlen(value, sizeof name));
    threadKey(name, recordThread);
    if (!threads.search(name)) {
        if (threads.full()) return OtherThread;
        threads.add(name);
    }
    if (!nextField(cursor, value)) return NotARecord;
    recordTime = std::strtoll(value, nullptr, 10);
    putStamp(row.sdate_time, recordTime);
    // The time column shows the milliseconds modulo 1 000 000: the text's last six digits.
    const std::size_t length = std::strlen(value);
    row.time = heldToInt(std::strtoll(value + (length > 6 ? length - 6 : 0), nullptr, 10));
    if (!nextField(cursor, value)) return NotARecord;
    row.event = heldToInt(std::strtoll(value, nullptr, 10));
    if (row.event < 1 || row.event > 5) return NotARecord;
    if (!nextField(cursor, value)) return NotARecord;
    row.level = heldToInt(std::strtoll(value, nullptr, 10));
    char* const texts[] = {row.class_name, row.method, row.object, row.parms, row.user};
    for (char* text : texts) {
        if (!nextField(cursor, value)) return NotARecord;
        putText(text, 128, value);
    }
    if (!nextField(cursor, value, ended)) return NotARecord;
    putText(row.addr, sizeof row.addr, value);
    return Record;
}

// ---- text routines -----------------------------------------------------------------------------

int zev_zevapptr_agent::index(const char* text, char ch) {
    if (!text) return -1;
    for (int i = 0; text[i] && i < INT_MAX - 1; ++i) {
        if (text[i] != ch) continue;
        if (text[i + 1] == ch) {
            ++i;  // a doubled character is passed over as a pair
            continue;
        }
        return i;
    }
    return -1;
}

int zev_zevapptr_agent::index(const char* text, const char* pattern) {
    if (!text || !pattern) return -1;
    const char* found = std::strstr(text, pattern);
    return found ? heldToInt(found - text) : -1;
}

char* zev_zevapptr_agent::substring(const char* text, int start) {
    std::memset(substringBuffer, 0, sizeof substringBuffer);
    if (!text) return substringBuffer;
    const std::size_t length = std::strlen(text);
    const std::size_t from = start > 0 ? std::min(length, static_cast<std::size_t>(start)) : 0;
    std::memcpy(substringBuffer, text + from, std::min<std::size_t>(length - from, FieldLimit));
    return substringBuffer;
}

const char* zev_zevapptr_agent::substring(const char* text, int start, int end) {
    if (!text || end < start) return text;
    std::memset(substringBuffer, 0, sizeof substringBuffer);
    const std::size_t length = strnlen(text, static_cast<std::size_t>(std::max(end, 0)));
    const std::size_t from = start > 0 ? std::min(length, static_cast<std::size_t>(start)) : 0;
    std::memcpy(substringBuffer, text + from, std::min<std::size_t>(length - from, FieldLimit));
    return substringBuffer;
}

const char* zev_zevapptr_agent::skipIndent(const char* text) {
    while (text && *text && isWhite(*text)) ++text;
    return text;
}

char* zev_zevapptr_agent::trim(char* text) {
    if (!text || !*text) return text;
    std::size_t length = std::strlen(text);
    while (length > 1 && isWhite(text[length - 1])) text[--length] = '\0';
    return text;
}

char* zev_zevapptr_agent::decode(const char* text) {
    if (!text) return nullptr;
    std::memset(decodeBuffer, 0, sizeof decodeBuffer);
    std::size_t out = 0;
    for (const char* in = skipIndent(text); *in && out < FieldLimit; ++in) {
        decodeBuffer[out++] = *in;
        if (*in == '#' && in[1] == '#') ++in;
    }
    return trim(decodeBuffer);
}

char* zev_zevapptr_agent::encode(const char* text) {
    if (!text) return nullptr;
    std::memset(encodeBuffer, 0, sizeof encodeBuffer);
    std::size_t out = 0;
    for (const char* in = skipIndent(text); *in; ++in) {
        const std::size_t needed = *in == '#' ? 2 : 1;
        if (out + needed > FieldLimit) break;
        encodeBuffer[out++] = *in;
        if (*in == '#') encodeBuffer[out++] = '#';
    }
    trim(encodeBuffer);
    if (!*encodeBuffer) encodeBuffer[0] = ' ';
    return encodeBuffer;
}
