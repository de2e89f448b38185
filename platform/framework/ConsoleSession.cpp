#include "platform/framework/ConsoleSession.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>
#include <pwd.h>
#include <string_view>
#include <strings.h>
#include <thread>
#include <unistd.h>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/framework/ColumnInfo.h"
#include "platform/framework/ConsoleSpool.h"
#include "platform/framework/ContextInfo.h"
#include "platform/framework/FrameworkCodes.h"
#include "platform/framework/FrameworkState.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/MOK6.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

struct Column {
    std::string name;
    ColumnInfo info;
};

struct Catalogue {
    std::vector<Column> columns;
    unsigned long rowSize = 0;
};

// Text with every control character (but a tab, where kept) shown as '.', appended to out.
void appendPrintable(std::string& out, const std::string& text, bool keepTabs) {
    const std::size_t start = out.size();
    out += text;
    for (std::size_t i = start; i < out.size(); ++i) {
        unsigned char u = static_cast<unsigned char>(out[i]);
        if ((u < 0x20 && !(keepTabs && u == '\t')) || u == 0x7f)
            out[i] = '.';
    }
}

std::string printable(const std::string& text, bool keepTabs) {
    std::string out;
    appendPrintable(out, text, keepTabs);
    return out;
}

// A text value as a row shows it, appended to out: a text keeps the line break it was
// written with (a log record's, say), which is not shown; any other line break (CR LF, LF or
// CR) and any other control character shows as one blank, so a value stays on its row and
// keeps its columns.
void appendShown(std::string& out, const char* text, std::size_t size) {
    std::size_t end = size;
    if (end > 0 && text[end - 1] == '\n')
        end -= end > 1 && text[end - 2] == '\r' ? 2 : 1;
    const std::size_t start = out.size();
    for (std::size_t i = 0; i < end; ++i) {
        unsigned char u = static_cast<unsigned char>(text[i]);
        if (u == '\r' && i + 1 < end && text[i + 1] == '\n')
            continue;
        out += u < 0x20 || u == 0x7f ? ' ' : text[i];
    }
    std::size_t kept = out.size();
    while (kept > start && out[kept - 1] == ' ')
        --kept;
    out.resize(kept);
}

std::string qualifiedName(TableManager* manager) {
    return std::string(manager->ApplicationName()) + "." + manager->TableName();
}

// The table's columns, read from a request object that is created for it and never opened.
bool readCatalogue(TableManager* manager, Catalogue& catalogue, std::string& error) {
    RequestDetail detail;
    std::unique_ptr<vuaxo> probe;
    try {
        probe.reset(manager->CreateVuaxo(&detail, nullptr));
        if (!probe) {
            error = "the table created no request";
            return false;
        }
        catalogue.rowSize = probe->RowSize();
        unsigned long count = probe->NumColumns();
        for (unsigned long i = 0; i < count && i < 4096; ++i) {
            ColumnInfo info{};
            if (probe->GetColumnInfo(&info, static_cast<int>(i)) != 0)
                continue;
            catalogue.columns.push_back(Column{info.name ? info.name : "?", info});
        }
    } catch (...) {
        error = "the table failed to describe its columns";
        return false;
    }
    return true;
}

const Column* findColumn(const Catalogue& catalogue, const std::string& name) {
    for (const Column& c : catalogue.columns)
        if (strcasecmp(c.name.c_str(), name.c_str()) == 0)
            return &c;
    return nullptr;
}

std::string typeText(const ColumnInfo& info) {
    if (info.type == COLUMNINFO_TYPE_CHAR)
        return "CHAR(" + std::to_string(info.size) + ")";
    if (info.type == COLUMNINFO_TYPE_INTEGER)
        return "INTEGER";
    return "TYPE" + std::to_string(info.type) + "(" + std::to_string(info.size) + ")";
}

// A field's value as its row shows it, appended to out.
void appendField(std::string& out, const char* row, std::size_t rowSize, const ColumnInfo& info) {
    std::size_t end = static_cast<std::size_t>(info.offset) + info.size;
    if (end > rowSize) {
        out += '?';
        return;
    }
    const char* field = row + info.offset;
    if (info.type == COLUMNINFO_TYPE_INTEGER && info.size == 4) {
        int value;
        std::memcpy(&value, field, sizeof value);
        char digits[16];
        out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
        return;
    }
    if (info.type != COLUMNINFO_TYPE_CHAR) {
        out += '?';
        return;
    }
    std::size_t len = 0;
    while (len < info.size && field[len] != '\0')
        ++len;
    while (len > 0 && field[len - 1] == ' ')
        --len;
    appendShown(out, field, len);
}

// One line of values into text: each starts at its column's place, two blanks after the widths
// before it; a value wider than its column pushes what follows on its own line, no further
// than two blanks past it, until a column's place is free again.
void renderLine(std::string& text, const std::vector<std::string_view>& values, const std::vector<std::size_t>& widths) {
    text.clear();
    std::size_t place = 0;
    for (std::size_t c = 0; c < values.size(); ++c) {
        if (c > 0)
            text.append(std::max(place, text.size() + 2) - text.size(), ' ');
        text += values[c];
        place += widths[c] + 2;
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
}

// The rows of one answer as aligned columns, laid out as they come in: each row's values are
// kept as text in a spool, and each column grows as wide as its name or its widest value.
// The lines are made once every row is in and the widths are known, so the bytes are those of
// a layout of all the rows at once, while the answer holds about its spool's bound of memory
// however many rows it has. As a request's receiver it takes the rows TakeSample inserts,
// under the locks of their sources: nothing here waits on a client.
class AlignedRows : public vuaxoRowReceiver {
public:
    AlignedRows(const Catalogue& catalogue, std::size_t rowSize, std::vector<std::string> folders)
        : catalogue_(catalogue), rowSize_(rowSize), spool_(std::move(folders)) {
        for (const Column& c : catalogue.columns)
            widths_.push_back(c.name.size());
    }

    unsigned long ReceiveRow(const char* row) override {
        try {
            add(row, rowSize_);
        } catch (const std::bad_alloc&) {
            return VUAXO_RC_NO_STORAGE;
        }
        return 0;
    }

    // Values of one row kept: each followed by a zero byte (no value holds one), the row by a
    // line end.
    void add(const char* row, std::size_t size) {
        std::string& out = spool_.Tail();
        const std::size_t before = out.size();
        try {
            for (std::size_t c = 0; c < catalogue_.columns.size(); ++c) {
                const std::size_t start = out.size();
                appendField(out, row, size, catalogue_.columns[c].info);
                widths_[c] = std::max(widths_[c], out.size() - start);
                out += '\0';
            }
            out += '\n';
        } catch (...) {
            out.resize(before);
            throw;
        }
        ++rows_;
        spool_.Ended();
    }

    std::size_t rows() const { return rows_; }
    const std::vector<std::size_t>& widths() const { return widths_; }
    const ConsoleSpool& spool() const { return spool_; }

    // A head line of column names (unless `head` is false), then one line per row, in the
    // given widths; Stopped once the client is gone.
    ConsoleSpool::Walk write(const ConsoleSession::Writer& write, const std::vector<std::size_t>& widths,
                             bool head) const {
        std::string line;
        std::vector<std::string_view> values(catalogue_.columns.size());
        if (head) {
            for (std::size_t c = 0; c < values.size(); ++c)
                values[c] = catalogue_.columns[c].name;
            renderLine(line, values, widths);
            if (!write(line))
                return ConsoleSpool::Walk::Stopped;
        }
        return spool_.ForEach([&](std::string_view record) {
            std::size_t start = 0;
            for (std::string_view& value : values) {
                std::size_t end = record.find('\0', start);
                value = record.substr(start, end - start);
                start = end + 1;
            }
            renderLine(line, values, widths);
            return write(line);
        });
    }

private:
    const Catalogue& catalogue_;
    const std::size_t rowSize_;
    std::vector<std::size_t> widths_;
    std::size_t rows_ = 0;
    ConsoleSpool spool_;
};

// The rows of a request whose table prints them itself (FORMAT=PRINTSELF), kept in a spool as
// TakeSample inserts them and given back by their place when the print reads its result
// buffer: the rows hold about twice the spool's bound of memory however many there are. The
// print reads them in order, so they come back a piece of that bound at a time. A row that
// cannot be read back reads as zero bytes, and the answer says it is not whole.
class KeptRows : public vuaxoRowReceiver {
public:
    KeptRows(std::size_t rowSize, std::vector<std::string> folders)
        : rowSize_(rowSize ? rowSize : 1),
          perPiece_(std::max<std::size_t>(1, ConsoleSpool::DefaultBound / rowSize_)),
          spool_(std::move(folders)) {}

    unsigned long ReceiveRow(const char* row) override {
        std::string& out = spool_.Tail();
        try {
            out.append(row, rowSize_);
        } catch (const std::bad_alloc&) {
            return VUAXO_RC_NO_STORAGE;
        }
        ++rows_;
        spool_.Ended();
        return 0;
    }

    bool KeepsRows() const override { return true; }

    char* KeptRow(int index) override {
        const std::size_t at = static_cast<std::size_t>(index);
        if (index < 0 || at >= rows_)
            return nullptr;
        if (at < first_ || at >= first_ + held_) {
            first_ = at;
            held_ = std::min(perPiece_, rows_ - at);
            piece_.resize(held_ * rowSize_);
            if (!spool_.Read(at * rowSize_, piece_.data(), piece_.size())) {
                unreadable_ = true;
                std::fill(piece_.begin(), piece_.end(), '\0');
            }
        }
        return piece_.data() + (at - first_) * rowSize_;
    }

    bool unreadable() const { return unreadable_; }
    const ConsoleSpool& spool() const { return spool_; }

private:
    const std::size_t rowSize_;
    const std::size_t perPiece_;
    ConsoleSpool spool_;
    std::size_t rows_ = 0;
    std::vector<char> piece_;
    std::size_t first_ = 0;
    std::size_t held_ = 0;
    bool unreadable_ = false;
};

const char* const Unreadable = "ERROR the answer could not be read back from its temporary file";

// What an answer that lost rows says of why, by the reason its table gave (vuaxo::RowsLost);
// "%s" stands for the source the reason names. The ERROR line follows it with the rows shown.
struct LossWords {
    vuaxo::RowLoss why;
    const char* words;
};
const LossWords LostRowsSay[] = {
    {vuaxo::RowsEndedEarly, "the table request ended early"},
    {vuaxo::RowsNotTaken, "the answer lost rows it had no room to keep"},
    {vuaxo::RowsNotRead, "the table could not read all of its data"},
    {vuaxo::RowsNotAnswered, "no rows of application server %s: its data collector did not answer"},
    {vuaxo::RowsSourceBusy,
     "no rows of application server %s: its data collector is busy with as many requests as the server may hold"},
    {vuaxo::RowsNotCollected, "no rows of application server %s: its PMI data could not be collected"},
};

// The ERROR line of an answer of `total` rows that lost rows for `why`, from `source`.
std::string lostRowsLine(vuaxo::RowLoss why, const std::string& source, std::size_t total) {
    std::string words = "the answer is not whole";
    for (const LossWords& row : LostRowsSay)
        if (row.why == why)
            words = row.words;
    const std::size_t at = words.find("%s");
    if (at != std::string::npos)
        words.replace(at, 2, printable(source, false));
    return "ERROR " + words + " (" + std::to_string(total) + " rows)";
}

bool buildDetail(const ConsoleRequest& request, const Catalogue& catalogue,
                 RequestDetail& detail, std::string& error) {
    for (const ConsolePredicate& p : request.predicates) {
        if (p.column == "PARMA") {
            detail.AddTextPredicate(p.column, p.oper, p.value);
            continue;
        }
        const Column* column = findColumn(catalogue, p.column);
        if (!column) {
            error = "the table has no column " + p.column;
            return false;
        }
        if (column->info.type == COLUMNINFO_TYPE_INTEGER) {
            long value = 0;
            const vuaxo::IntegerText read = vuaxo::ReadIntegerText(p.value.c_str(), value);
            if (read == vuaxo::IntegerText::NoNumber) {
                // Quoted, so that an empty value or one of blanks shows as what was read.
                error = "the value \"" + printable(p.value, false) + "\" of integer column " + p.column +
                        " is no number";
                return false;
            }
            if (read == vuaxo::IntegerText::OutOfRange || value < INT_MIN || value > INT_MAX) {
                error = "the value " + printable(p.value, false) + " of integer column " + p.column +
                        " is out of range (" + std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) + ")";
                return false;
            }
            detail.AddIntegerPredicate(p.column, p.oper, static_cast<int>(value));
        } else {
            detail.AddTextPredicate(p.column, p.oper, p.value);
        }
    }
    const std::vector<FrameworkState::Subnode> registered = FrameworkState::instance().subnodes();
    if (request.subnodes.empty()) {
        for (const FrameworkState::Subnode& s : registered)
            detail.AddSubnode(s.name);
    } else {
        // The product's own node (the name it gave AXO_SetHostname) is no registered subnode,
        // yet the rows of its own tables carry it.
        const std::string own = FrameworkState::instance().hostname();
        for (const std::string& s : request.subnodes) {
            // A request for a subnode nobody registered could only answer nothing.
            if ((own.empty() || s != own) &&
                std::none_of(registered.begin(), registered.end(),
                             [&](const FrameworkState::Subnode& known) { return known.name == s; })) {
                error = "unknown subnode " + printable(s, false) + " (SUBNODES lists them" +
                        (own.empty() ? std::string() : "; the agent's own node is " + printable(own, false)) + ")";
                return false;
            }
            detail.AddSubnode(s);
        }
    }
    detail.SetHistory(request.history)
        .SetInterval(request.interval)
        .SetSampleType(request.sampleType)
        .SetSituation(request.situation);
    return true;
}

// The table's own print of a request goes to the trace under the detail flag. To show it,
// the detail flag is raised for the call and the lines this thread traces meanwhile go into
// `into`, one record each, as the table writes them; other threads trace as ever. False when
// a line could not be kept.
bool printSelfInto(vuaxo* request, ConsoleSpool& into) {
    static std::mutex serial;
    std::lock_guard<std::mutex> hold(serial);
    // The default and every component with a setting of its own: together they cover every
    // component a table's print may trace under.
    std::vector<std::string> components = TAV6_Components();
    components.push_back("*");
    std::vector<unsigned> saved;
    for (const std::string& c : components)
        saved.push_back(TAV6_FlagsFor(c.c_str()));
    for (std::size_t i = 0; i < components.size(); ++i)
        TAV6_SetFlags(components[i].c_str(), saved[i] | TAV6_DETAIL);
    bool whole = true;
    {
        TAV6_ThreadLines taking([&](const std::string& text) {
            std::string& tail = into.Tail();
            const std::size_t before = tail.size();
            try {
                appendPrintable(tail, text, true);
                tail += '\n';
            } catch (const std::bad_alloc&) {
                tail.resize(before);
                whole = false;
                return;
            }
            into.Ended();
        });
        try {
            request->PrintSelf();
        } catch (...) {
        }
    }
    for (std::size_t i = 0; i < components.size(); ++i)
        TAV6_SetFlags(components[i].c_str(), saved[i]);
    return whole;
}

// The tables a stream gets rows from, by their qualified names, in the loader's order.
std::vector<std::string> pushingTables() {
    std::vector<std::string> names;
    for (TableManager* manager : FrameworkState::instance().managers())
        if (manager->PushesRows())
            names.push_back(qualifiedName(manager));
    return names;
}

void runHelp(const ConsoleSession::Writer& write) {
    const std::vector<std::string> pushing = pushingTables();
    std::string usage = ConsoleUsage(&pushing);
    std::size_t start = 0;
    while (start < usage.size()) {
        std::size_t nl = usage.find('\n', start);
        if (nl == std::string::npos)
            nl = usage.size();
        if (!write(usage.substr(start, nl - start)))
            return;
        start = nl + 1;
    }
    write("OK");
}

void runHelpActions(const ConsoleSession::Writer& write) {
    std::vector<ConsoleActionHelp> commands = FrameworkState::instance().actionHelp();
    if (commands.empty()) {
        write("ERROR the agent lists no Take Action commands");
        return;
    }
    if (!write("Take Action commands (ACTION <subnode> <user> <command text>; words ignore case):"))
        return;
    for (const ConsoleActionHelp& c : commands) {
        std::string line = "  " + printable(c.word, false);
        if (!c.parameters.empty())
            line += " " + printable(c.parameters, false);
        std::string example = "      example: " + printable(c.example, false);
        if (!c.effect.empty())
            example += "  (" + printable(c.effect, false) + ")";
        if (!write(line) || !write(example))
            return;
    }
    write("OK " + std::to_string(commands.size()) + " commands");
}

void runTables(const ConsoleSession::Writer& write) {
    std::vector<TableManager*> managers = FrameworkState::instance().managers();
    for (TableManager* manager : managers) {
        Catalogue catalogue;
        std::string error;
        if (!readCatalogue(manager, catalogue, error)) {
            if (!write("TABLE " + qualifiedName(manager) + " (" + error + ")"))
                return;
            continue;
        }
        if (!write("TABLE " + qualifiedName(manager) + " columns=" +
                   std::to_string(catalogue.columns.size()) +
                   " rowsize=" + std::to_string(catalogue.rowSize)))
            return;
        std::size_t width = 0;
        for (const Column& c : catalogue.columns)
            width = std::max(width, c.name.size());
        for (const Column& c : catalogue.columns) {
            std::string line = "  " + printable(c.name, false);
            line += std::string(width - c.name.size() + 2, ' ');
            line += typeText(c.info) + " @" + std::to_string(c.info.offset);
            if (!write(line))
                return;
        }
    }
    write("OK " + std::to_string(managers.size()) + " tables");
}

void runSubnodes(const ConsoleSession::Writer& write) {
    std::vector<FrameworkState::Subnode> subnodes = FrameworkState::instance().subnodes();
    for (const FrameworkState::Subnode& s : subnodes) {
        if (!write("SUBNODE " + printable(s.name, false) + " product=" +
                   printable(s.product, false) + " version=" + printable(s.version, false)))
            return;
    }
    write("OK " + std::to_string(subnodes.size()) + " subnodes");
}

// What the console opens a request on a table from. It lives as long as the request: a
// table's request object may keep pointers to the detail and the context. It also closes the
// request, so that a request that ends early, by an exception too, leaves no open request
// behind on the table's push list.
struct OpenTable {
    TableManager* manager = nullptr;
    Catalogue catalogue;
    RequestDetail detail;
    ContextInfo context{"console"};
    vuaxo* request = nullptr;

    OpenTable() = default;
    OpenTable(const OpenTable&) = delete;
    OpenTable& operator=(const OpenTable&) = delete;
    ~OpenTable() { close(); }
    void close() {
        if (request)
            FrameworkState::instance().closeRequest(request->Handle());
        request = nullptr;
    }
};

// Finds the named table, builds the request's detail and opens it; null, with the ERROR line
// written, when any of that fails. Only a stream takes pushes: a QUERY answers what its
// TakeSample reads, and a push it could not show would stand in for a row it read. A stream
// of a table that pushes no rows would wait for ever without a word: it is refused at once.
vuaxo* openTable(const ConsoleRequest& request, const ConsoleSession::Writer& write, OpenTable& table) {
    FrameworkState& state = FrameworkState::instance();
    table.manager = state.findManager(request.table);
    if (!table.manager) {
        write("ERROR unknown table " + request.table + " (TABLES lists them)");
        return nullptr;
    }
    if (request.verb == ConsoleVerb::Stream && !table.manager->PushesRows()) {
        const std::vector<std::string> pushing = pushingTables();
        write("ERROR " + qualifiedName(table.manager) + " pushes no rows to stream (QUERY reads it); " +
              ConsolePushingTables(&pushing));
        return nullptr;
    }
    std::string error;
    if (!readCatalogue(table.manager, table.catalogue, error) ||
        !buildDetail(request, table.catalogue, table.detail, error)) {
        write("ERROR " + error);
        return nullptr;
    }
    table.request = state.openRequest(table.manager, &table.detail, &table.context,
                                      request.verb == ConsoleVerb::Stream);
    if (!table.request)
        write("ERROR the table did not open a request");
    return table.request;
}

// A large answer's pieces (its spool, the rows the table built for it) were blocks in the arena
// of its request thread: the C library would keep them there, and a burst of such answers
// would stay the process's resident size.
// They go back to the system once the burst is over: when no large answer is in flight and
// none has ended for a QuietTime. A trim inside a burst would cost it dearly: it takes the
// arenas' locks while answers are made, and the next answers fault the pages in again. The
// trim runs on a thread of its own, so no client waits for it; a load whose large answers
// never stop still gives memory back, at most once every steady trim (30 s; FrameworkState).
class LargeAnswers {
public:
    static constexpr std::size_t Large = 1024 * 1024;

    // Counts an answer of `bytes` of rows in flight while it lives, when it is large.
    class InFlight {
    public:
        explicit InFlight(std::size_t bytes) : large_(bytes >= Large) {
            if (large_)
                instance().begin();
        }
        ~InFlight() {
            if (large_)
                instance().end();
        }
        InFlight(const InFlight&) = delete;
        InFlight& operator=(const InFlight&) = delete;

    private:
        const bool large_;
    };

    // Waits until no large answer is in flight and no trim is due or under way; false when
    // `bound` passed first.
    static bool waitUntilSettled(std::chrono::milliseconds bound) {
        LargeAnswers& answers = instance();
        std::unique_lock<std::mutex> hold(answers.mutex_);
        return answers.settled_.wait_for(hold, bound, [&] {
            return answers.inFlight_ == 0 && !answers.due_ && !answers.trimming_;
        });
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds QuietTime{1000};

    // Never destroyed: its thread may still wait on it while the process exits.
    static LargeAnswers& instance() {
        static LargeAnswers* answers = new LargeAnswers;
        return *answers;
    }

    void begin() {
        std::lock_guard<std::mutex> hold(mutex_);
        ++inFlight_;
        if (!due_)
            burstSince_ = Clock::now();
    }

    void end() {
        std::lock_guard<std::mutex> hold(mutex_);
        --inFlight_;
        lastEnd_ = Clock::now();
        due_ = true;
        if (!started_) {
            try {
                std::thread([this] { giveBack(); }).detach();
                started_ = true;
            } catch (...) {
                if (inFlight_ == 0) {
                    trim();
                    due_ = false;
                    settled_.notify_all();
                }
                return;
            }
        }
        changed_.notify_one();
    }

    void giveBack() {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            changed_.wait(hold, [&] { return due_; });
            // Over when quiet; else, while answers go on, the framework's steady-trim interval
            // after the last trim or the burst's start, whichever is later.
            Clock::time_point quiet = inFlight_ == 0 ? lastEnd_ + QuietTime : Clock::time_point::max();
            Clock::time_point steady = std::max(lastTrim_, burstSince_) + FrameworkState::instance().steadyTrim();
            Clock::time_point next = std::min(quiet, steady);
            if (Clock::now() < next) {
                changed_.wait_until(hold, next);
                continue;
            }
            due_ = false;
            trimming_ = true;
            hold.unlock();
            trim();
            hold.lock();
            trimming_ = false;
            lastTrim_ = Clock::now();
            if (inFlight_ > 0) {
                // The burst goes on: what it frees from here on is due at the next steady trim.
                due_ = true;
            }
            settled_.notify_all();
        }
    }

    static void trim() {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // Its own, so that a waiter for the settling never takes a wake-up meant for giveBack.
    std::condition_variable settled_;
    int inFlight_ = 0;
    bool due_ = false;
    bool trimming_ = false;
    bool started_ = false;
    Clock::time_point lastEnd_{};
    Clock::time_point lastTrim_{};
    Clock::time_point burstSince_{};
};

void runQuery(const ConsoleRequest& request, const ConsoleSession::Writer& write) {
    FrameworkState& state = FrameworkState::instance();
    OpenTable table;
    vuaxo* open = openTable(request, write, table);
    if (!open)
        return;
    const std::vector<std::string> folders = ConsoleSpool::AnswerFolders();
    // Rows are laid out as TakeSample inserts them, or, for the table's own print, kept in a
    // spool for the print to read back; the result buffer keeps none of them.
    AlignedRows rows(table.catalogue, open->RowSize(), folders);
    std::unique_ptr<KeptRows> kept;
    if (request.printSelf) {
        kept = std::make_unique<KeptRows>(open->RowSize(), folders);
        open->ReceiveRowsIn(kept.get());
    } else {
        open->ReceiveRowsIn(&rows);
    }
    const bool completed = state.runTakeSample(open);
    // What the table said its answer lost, before its request goes.
    const vuaxo::RowLoss lost = open->LostRows();
    const std::string lostSource = open->LostRowsSource();
    ConsoleSpool printed(request.printSelf ? folders : std::vector<std::string>());
    const bool printedWhole = !request.printSelf || printSelfInto(open, printed);
    std::size_t total = request.printSelf ? static_cast<std::size_t>(open->NumDataItems()) : rows.rows();
    const LargeAnswers::InFlight answer(total * static_cast<std::size_t>(open->RowSize()));
    // The request is closed before the client is written to: a client that reads slowly holds
    // nothing of the table's.
    table.close();
    bool unreadable = false;
    if (kept) {
        kept->spool().ReportTroubles();
        unreadable = kept->unreadable();
        // The printed rows are all the client gets: their copy goes before it is written to.
        kept.reset();
        printed.ReportTroubles();
    } else {
        rows.spool().ReportTroubles();
    }
    ConsoleSpool::Walk walk;
    if (request.printSelf) {
        std::string line;
        walk = printed.ForEach([&](std::string_view record) {
            line.assign(record.data(), record.size());
            return write(line);
        });
    } else {
        walk = rows.write(write, rows.widths(), true);
    }
    if (walk == ConsoleSpool::Walk::Stopped)
        return;
    // An answer that lost rows, on whatever road, ends with an ERROR line, never OK.
    if (walk == ConsoleSpool::Walk::Unreadable || unreadable || lost == vuaxo::RowsUnreadable)
        write(Unreadable);
    else if (!printedWhole)
        write("ERROR the table's print could not be kept whole (" + std::to_string(total) + " rows)");
    else if (!completed)
        write(lostRowsLine(vuaxo::RowsEndedEarly, std::string(), total));
    else if (lost != vuaxo::RowsWhole)
        write(lostRowsLine(lost, lostSource, total));
    else
        write("OK " + std::to_string(total) + " rows");
}

void runStream(const ConsoleRequest& request, const ConsoleSession::Writer& write,
               const ConsoleSession::StillWanted& wanted) {
    OpenTable table;
    vuaxo* open = openTable(request, write, table);
    if (!open)
        return;
    // One head line for the whole stream, with the first rows, laid out as a QUERY of those
    // rows would be; later rows keep those places, but for a wider value, which pushes only
    // its own line.
    std::vector<std::size_t> widths;
    const std::vector<std::string> folders = ConsoleSpool::AnswerFolders();
    bool alive = write("STREAMING " + qualifiedName(table.manager));
    bool unreadable = false;
    std::size_t lost = 0;
    while (alive && wanted() && lost == 0) {
        if (!open->WaitForBatch(200))
            continue;
        const std::vector<std::vector<std::string>> batches = open->TakeDispatchedBatches();
        // Rows lost on their way to these batches (counted before a batch is kept): the stream
        // shows what it has, then ends saying how many it lost, as its reader could not tell a
        // gap from a quiet server.
        lost = open->LostPushedRows();
        for (const auto& batch : batches) {
            if (batch.empty())
                continue;
            AlignedRows rows(table.catalogue, table.catalogue.rowSize, folders);
            for (const std::string& row : batch)
                rows.add(row.data(), row.size());
            rows.spool().ReportTroubles();
            const bool first = widths.empty();
            if (first)
                widths = rows.widths();
            const ConsoleSpool::Walk walk = rows.write(write, widths, first);
            if (walk != ConsoleSpool::Walk::Whole) {
                unreadable = walk == ConsoleSpool::Walk::Unreadable;
                alive = false;
                break;
            }
        }
    }
    table.close();
    if (unreadable)
        write(Unreadable);
    else if (alive && lost > 0)
        write("ERROR the stream lost " + std::to_string(lost) + " rows the agent could not keep for it");
    else if (alive)
        write("END");
}

void runAction(const ConsoleRequest& request, const ConsoleSession::Writer& write,
               const ConsoleIdentity& who) {
    // Take Action authorisation rests on the user name: only root may speak for another.
    if (who.uid != 0 && request.user != who.account) {
        write("ERROR only root may run a command as another user: you are " + printable(who.account, false));
        return;
    }
    FrameworkState::CommandOutcome outcome =
        FrameworkState::instance().runCommand(request.command, request.user, request.subnode);
    if (!outcome.delivered) {
        write("ERROR " + outcome.error);
        return;
    }
    std::string result = outcome.hasResult ? "RESULT " + std::to_string(outcome.result) : "RESULT none";
    ConsoleResultDescriber describe = FrameworkState::instance().resultDescriber();
    if (outcome.hasResult && describe)
        result += " " + printable(describe(outcome.result), false);
    if (!write(result))
        return;
    if (!write("MESSAGE " + printable(outcome.message, false)))
        return;
    write(outcome.finished ? "OK" : "OK (the command was not marked finished)");
}

}  // namespace

std::string ConsoleAccountName(uid_t uid) {
    std::vector<char> scratch(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, scratch.data(), scratch.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(uid);
}

bool ConsoleSession::WaitForHeapTrims(std::chrono::milliseconds bound) {
    return LargeAnswers::waitUntilSettled(bound);
}

void ConsoleSession::SetResultDescriber(const char* (*describer)(long result)) {
    FrameworkState::instance().setResultDescriber(describer);
}

void ConsoleSession::SetActionHelp(std::vector<ConsoleActionHelp> commands) {
    FrameworkState::instance().setActionHelp(std::move(commands));
}

void ConsoleSession::SetAnswerFallback(const std::string& folder,
                                       void (*report)(const std::string& what, const std::string& reason)) {
    FrameworkState::instance().setAnswerFallback(folder, report);
}

void ConsoleSession::Run(const std::string& line, const Writer& write,
                         const StillWanted& wanted, const ConsoleIdentity& who) {
    ConsoleRequest request;
    std::string error;
    if (!ParseConsoleRequest(line, request, error)) {
        write("ERROR " + printable(error, false));
        return;
    }
    Run(request, write, wanted, who);
}

void ConsoleSession::Run(const ConsoleRequest& request, const Writer& write,
                         const StillWanted& wanted, const ConsoleIdentity& who) {
    try {
        switch (request.verb) {
        case ConsoleVerb::Help:
            if (request.helpActions)
                runHelpActions(write);
            else
                runHelp(write);
            break;
        case ConsoleVerb::Tables: runTables(write); break;
        case ConsoleVerb::Subnodes: runSubnodes(write); break;
        case ConsoleVerb::Query: runQuery(request, write); break;
        case ConsoleVerb::Stream: runStream(request, write, wanted); break;
        case ConsoleVerb::Action: runAction(request, write, who); break;
        }
    } catch (...) {
        write("ERROR the request failed inside the agent");
    }
}
