/*
 * Construction copies the request's predicates and settings. An inserted row goes to the result
 * buffer, or to the push buffer while this thread has selected the request with UseHandle.
 * Dispatch snapshots the active buffer into a bounded list of batches that readers take under
 * dispatchMutex_. The thread-local currentHandle is what picks the buffer, so UseHandle must
 * precede a push's inserts and Dispatch on that thread, and Drop clears it. Filtering walks the
 * stored predicates and leaves each test to the table's ColumnIsException.
 */
#include "platform/framework/vuaxo.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <strings.h>

#include "platform/framework/ContextInfo.h"
#include "platform/framework/FrameworkCodes.h"
#include "platform/framework/FrameworkState.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/services/NIB6.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

// Both counters start at 1 and each construction takes the next value, so 0, which currentHandle
// holds when no push is selected, is not given out before the counter wraps.
std::atomic<unsigned int> nextHandle{1};
std::atomic<unsigned int> nextSequence{1};

// The request whose push buffer this thread fills: set by UseHandle, cleared by Drop.
thread_local unsigned int currentHandle = 0;

// A dispatched batch list keeps at most this many batches; a reader that falls behind
// loses the oldest ones rather than the agent's memory, and is told how many rows it lost.
const std::size_t kMaxKeptBatches = 10000;

// Length of a character field: up to its first zero byte, without trailing blanks.
std::size_t fieldLength(const char* field, std::size_t width) {
    // For a width-8 field "AB  \0xyz" the scan stops at the zero byte (length 4) and the blank
    // trim leaves 2; a field without a zero byte is scanned over its whole width.
    std::size_t len = 0;
    while (len < width && field[len] != '\0')
        ++len;
    while (len > 0 && field[len - 1] == ' ')
        --len;
    return len;
}

// Turns a three-way comparison into the operator's truth as 1 or 0; an operator outside these six
// gives 0, so the predicate fails.
unsigned long verdict(_IntfOper oper, int cmp) {
    switch (oper) {
    case INTF_EQ: return cmp == 0;
    case INTF_NE: return cmp != 0;
    case INTF_LT: return cmp < 0;
    case INTF_LE: return cmp <= 0;
    case INTF_GT: return cmp > 0;
    case INTF_GE: return cmp >= 0;
    }
    return 0;
}

}  // namespace

vuaxo::vuaxo(RequestDetail* request, ContextInfo* /*context*/, TableManager* manager)
    : manager_(manager),
      handle_(nextHandle.fetch_add(1)),
      sequence_(nextSequence.fetch_add(1)) {
    if (manager) {
        application_ = manager->ApplicationName();
        table_ = manager->TableName();
    }
    if (!request)
        return;
    // Each predicate gets its own heap record, so info.column and info.value, which point into
    // that record's strings, stay valid when predicates_ grows.
    for (const RequestDetail::Predicate& p : request->Predicates()) {
        auto stored = std::make_unique<StoredPredicate>();
        stored->column = p.column;
        stored->bytes = p.bytes;
        // Only an integer of exactly sizeof(int) bytes becomes decimal text (the bytes of 7 become
        // "7"); any other type or length passes its raw bytes as the text ColumnIsException
        // receives.
        if (p.valueType == GIR6_TYPE_INTEGER && p.bytes.size() == sizeof(int)) {
            int number;
            std::memcpy(&number, p.bytes.data(), sizeof number);
            stored->text = std::to_string(number);
        } else {
            stored->text = p.bytes;
        }
        stored->info.column = stored->column.c_str();
        stored->info.oper = p.oper;
        stored->info.valueType = p.valueType;
        stored->info.valueLength = static_cast<int>(stored->bytes.size());
        stored->info.value = stored->bytes.data();
        predicates_.push_back(std::move(stored));
    }
    settings_ = request->AllSettings();
}

vuaxo::~vuaxo() {
    // Forgets this thread's selection of the request being destroyed; a selection held on another
    // thread is not cleared here.
    if (currentHandle == handle_)
        currentHandle = 0;
    std::free(result_.data);
    std::free(push_.data);
}

void vuaxo::PrintSelf() {
    TAV6_FUNCTION(tb, "vuaxo::PrintSelf", 0x200);
    if (!(TAV6_Flags(&tb) & TAV6_DETAIL))
        return;
    TAV6_Printf(&tb, __LINE__, "vuaxo @%p <%u,%u>\n", static_cast<void*>(this), sequence_,
                handle_);
    TAV6_Printf(&tb, __LINE__, "\t::appl=%s,table=%s,interval=%d,samptype=%d\n",
                ApplicationName(), TableName(), _get_interval(), _get_sampletype());
    DumpThresholds();
    TAV6_Printf(&tb, __LINE__, "\t_data {\n");
    TAV6_Printf(&tb, __LINE__, "\t\tcount=%d, allocated=%d, allocSize=%d\n", NumDataItems(),
                NumRowsAllocated(), AllocationDefault());
    TAV6_Printf(&tb, __LINE__, "}\n");
}

unsigned long vuaxo::NumColumns() { return 0; }

unsigned long vuaxo::GetColumnInfo(ColumnInfo*, int) { return VUAXO_RC_NO_SUCH_COLUMN; }

long vuaxo::ExecuteCommand(char*, int, char*) { return 0; }

vuaxo::RowBuffer& vuaxo::active() {
    // Answers the push buffer only while this thread's selected handle is this request's own;
    // every other caller gets the result buffer.
    return currentHandle == handle_ ? push_ : result_;
}

long long vuaxo::grown(int capacity) const {
    // Geometric growth keeps a large answer linear; the allocation default is the least step.
    long long wanted = static_cast<long long>(capacity) * 2;
    long long least = static_cast<long long>(capacity) +
                      static_cast<long long>(allocationDefault_ ? allocationDefault_ : 1);
    if (wanted < least)
        wanted = least;
    if (wanted > INT_MAX / 2)
        return 0;
    if (rowSize_ != 0 && static_cast<unsigned long long>(wanted) > SIZE_MAX / rowSize_)
        return 0;
    return wanted;
}

unsigned long vuaxo::grow(RowBuffer& buffer) {
    long long wanted = grown(buffer.capacity);
    if (wanted == 0)
        return VUAXO_RC_NO_STORAGE;
    void* bigger = std::realloc(buffer.data, static_cast<std::size_t>(wanted) * rowSize_);
    if (!bigger)
        return VUAXO_RC_NO_STORAGE;
    buffer.data = static_cast<char*>(bigger);
    buffer.capacity = static_cast<int>(wanted);
    return 0;
}

unsigned long vuaxo::InsertRow(char* row) {
    RowBuffer& buffer = active();
    unsigned long rc = insert(buffer, row);
    // A row refused is a row the answer (or the push's reader) never gets.
    if (rc != 0 && row && rowSize_ != 0) {
        if (&buffer == &result_)
            RowsLost(RowsNotTaken);
        else
            ++lostPushed_;
    }
    return rc;
}

unsigned long vuaxo::insert(RowBuffer& buffer, char* row) {
    if (!row || rowSize_ == 0)
        return VUAXO_RC_BAD_ROW;
    // Every call counts, whether or not it succeeds, so FailInsertAt(n) makes the n-th call after
    // its reset refuse; the default -1 matches no count from 0 upward.
    int seen = insertsSeen_.fetch_add(1);
    if (seen == failInsertAt_.load())
        return VUAXO_RC_INSERT_REFUSED;
    // With a receiver set, pulled rows go to it and are only counted here; the push buffer never
    // uses the receiver.
    if (&buffer == &result_ && receiver_) {
        unsigned long rc = receiver_->ReceiveRow(row);
        if (rc != 0)
            return rc;
        // Rows kept elsewhere are counted as the buffer would have held them.
        if (buffer.count == buffer.capacity && receiver_->KeepsRows()) {
            long long wanted = grown(buffer.capacity);
            buffer.capacity = wanted ? static_cast<int>(wanted) : buffer.capacity + 1;
        }
        ++buffer.count;
        return 0;
    }
    if (buffer.count == buffer.capacity) {
        unsigned long rc = grow(buffer);
        if (rc != 0)
            return rc;
    }
    std::memcpy(buffer.data + static_cast<std::size_t>(buffer.count) * rowSize_, row, rowSize_);
    ++buffer.count;
    return 0;
}

// Answers 1 only when every predicate other than PARMA holds for the row, stopping at the first
// that fails; with no predicates, or only PARMA, every row passes.
unsigned long vuaxo::CheckForException(char* row) {
    for (const auto& p : predicates_) {
        // PARMA carries the extended filter for the table's own use, never a row test.
        if (strcasecmp(p->column.c_str(), "PARMA") == 0)
            continue;
        // The table receives an upper-cased column name and writable copies of both strings, so
        // its ColumnIsException may change them without touching the stored predicate.
        std::string upper = p->column;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string value = p->text;
        if (ColumnIsException(row, &upper[0], p->info.oper, &value[0]) == 0)
            return 0;
    }
    return 1;
}

// The base answers 0, so a table that does not override this method fails every row on any
// predicate other than PARMA.
unsigned long vuaxo::ColumnIsException(char*, char*, _IntfOper, char*) { return 0; }

void vuaxo::CommandCompleted(VuaxoAutomationCapsule*) {}

void vuaxo::SetRowSize(unsigned long bytes) {
    // The layout of rows already held cannot change under them.
    if (result_.count != 0 || push_.count != 0)
        return;
    std::free(result_.data);
    std::free(push_.data);
    result_ = RowBuffer();
    push_ = RowBuffer();
    rowSize_ = bytes;
}

void vuaxo::SetAllocationDefault(unsigned long rows) { allocationDefault_ = rows ? rows : 1; }

int vuaxo::NumDataItems() { return active().count; }

int vuaxo::NumRowsAllocated() { return active().capacity; }

char* vuaxo::Data(int index) {
    RowBuffer& buffer = active();
    // With a receiver, an index within the count gives the receiver's copy, or null when it keeps
    // none.
    if (&buffer == &result_ && receiver_)
        return index >= 0 && index < buffer.count ? receiver_->KeptRow(index) : nullptr;
    if (!buffer.data || index < 0)
        return nullptr;
    return buffer.data + static_cast<std::size_t>(index) * rowSize_;
}

void vuaxo::ClearCount() { active().count = 0; }

unsigned long vuaxo::IsException(_IntfOper oper, const char* field, const char* value,
                                 int width) {
    if (!field || !value || width < 0)
        return 0;
    // Example: field "ABC  " of width 5 and value "ABC" both trim to length 3, so memcmp over 3
    // bytes is 0 and the lengths are equal: INTF_EQ holds. Against "ABCD" the shorter field
    // compares less, so INTF_LT holds.
    std::size_t flen = fieldLength(field, static_cast<std::size_t>(width));
    std::size_t vlen = fieldLength(value, std::strlen(value));
    int cmp = std::memcmp(field, value, flen < vlen ? flen : vlen);
    if (cmp == 0)
        cmp = flen < vlen ? -1 : (flen > vlen ? 1 : 0);
    return verdict(oper, cmp < 0 ? -1 : (cmp > 0 ? 1 : 0));
}

unsigned long vuaxo::IsException(_IntfOper oper, long field, const char* value) {
    long number = 0;
    // Text that is no whole number, or lies beyond long, makes the predicate fail for every
    // operator, INTF_NE included.
    if (ReadIntegerText(value, number) != IntegerText::Number)
        return 0;
    return verdict(oper, field < number ? -1 : (field > number ? 1 : 0));
}

vuaxo::IntegerText vuaxo::ReadIntegerText(const char* text, long& value) {
    if (!text)
        return IntegerText::NoNumber;
    // errno is cleared first because strtol only sets it, to ERANGE, on overflow. For example " 12
    // " is a Number and "12x" is NoNumber. Junk is checked before range, so an overflowing number
    // followed by junk is NoNumber rather than OutOfRange.
    errno = 0;
    char* end = nullptr;
    // strtol passes over the white space before the number; the same after it is passed over here.
    const long number = std::strtol(text, &end, 10);
    if (end == text)
        return IntegerText::NoNumber;
    const bool beyond = errno == ERANGE;
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    if (*end != '\0')
        return IntegerText::NoNumber;
    if (beyond)
        return IntegerText::OutOfRange;
    value = number;
    return IntegerText::Number;
}

void vuaxo::DumpThresholds() {
    // Requests of this framework carry no thresholds of their own; the situation is what
    // decides them.
    TAV6_FUNCTION(tb, "vuaxo::DumpThresholds", 0x200);
    if (!(TAV6_Flags(&tb) & TAV6_DETAIL))
        return;
    TAV6_Printf(&tb, __LINE__, "\t::thresholds situation=%s\n",
                settings_.situation.empty() ? "(none)" : settings_.situation.c_str());
}

const char* vuaxo::GetSubnode() {
    // The position persists between calls; past the end it keeps answering null until
    // ResetGetSubnode.
    if (nextSubnode_ >= settings_.subnodes.size())
        return nullptr;
    return settings_.subnodes[nextSubnode_++].c_str();
}

int vuaxo::GetFilterInfo(GIR6_FILTERINFO** info) {
    // exchange consumes the armed fault, so only the next call throws, and it does so before the
    // walk moves.
    if (faultFilterRead_.exchange(false))
        throw std::runtime_error("the framework faulted reading the request's filter");
    if (nextFilter_ >= predicates_.size()) {
        // The end resets the position, so the walk restarts on the next call. PARMA predicates are
        // part of this walk.
        nextFilter_ = 0;
        return 1;
    }
    if (info)
        *info = &predicates_[nextFilter_]->info;
    ++nextFilter_;
    return 0;
}

unsigned long vuaxo::GetColumnInfoByName(ColumnInfo* info, const char* name) {
    if (!info || !name)
        return VUAXO_RC_NO_SUCH_COLUMN;
    unsigned long columns = NumColumns();
    // Indexes stop at INT_MAX because GetColumnInfo takes an int. A column whose lookup fails or
    // which has no name is skipped, and the first case-insensitive match wins.
    for (unsigned long i = 0; i < columns && i < INT_MAX; ++i) {
        ColumnInfo candidate{};
        if (GetColumnInfo(&candidate, static_cast<int>(i)) != 0 || !candidate.name)
            continue;
        if (strcasecmp(candidate.name, name) == 0) {
            *info = candidate;
            return 0;
        }
    }
    return VUAXO_RC_NO_SUCH_COLUMN;
}

void vuaxo::FinishedAutomationCommand(VuaxoAutomationCapsule* capsule) {
    if (!capsule)
        return;
    // The capsule is marked first, so the table's CommandCompleted already sees Finished as true.
    capsule->MarkFinished();
    CommandCompleted(capsule);
}

int vuaxo::UseHandle(unsigned int handle) {
    // Only a handle the framework state lists as open is selected; on failure the thread's earlier
    // selection stays.
    if (!FrameworkState::instance().isOpenHandle(handle))
        return static_cast<int>(VUAXO_RC_BAD_HANDLE);
    currentHandle = handle;
    return 0;
}

unsigned long vuaxo::Dispatch() {
    // Rows are copied out before dispatchMutex_ is taken. The buffer's count is not reset here;
    // ClearCount does that.
    RowBuffer& buffer = active();
    std::vector<std::string> rows;
    rows.reserve(static_cast<std::size_t>(buffer.count));
    for (int i = 0; i < buffer.count; ++i)
        rows.emplace_back(buffer.data + static_cast<std::size_t>(i) * rowSize_, rowSize_);
    std::lock_guard<std::mutex> hold(dispatchMutex_);
    if (failDispatches_ > 0) {
        --failDispatches_;
        return VUAXO_RC_DISPATCH_FAILED;
    }
    // With 10000 batches waiting, a new one evicts the oldest and adds its row count to
    // lostPushed_.
    if (dispatched_.size() >= kMaxKeptBatches) {
        lostPushed_ += dispatched_.front().size();
        dispatched_.pop_front();
    }
    dispatched_.push_back(std::move(rows));
    // dispatchTotal_ counts every delivery ever made; eviction and TakeDispatchedBatches never
    // lower it, and WaitForDispatches compares against it.
    ++dispatchTotal_;
    dispatchCv_.notify_all();
    return 0;
}

void vuaxo::Drop() {
    if (currentHandle == handle_)
        currentHandle = 0;
    NIB6_Drop(handle_);
}

std::vector<std::vector<std::string>> vuaxo::DispatchedBatches() {
    std::lock_guard<std::mutex> hold(dispatchMutex_);
    return std::vector<std::vector<std::string>>(dispatched_.begin(), dispatched_.end());
}

std::vector<std::vector<std::string>> vuaxo::TakeDispatchedBatches() {
    std::lock_guard<std::mutex> hold(dispatchMutex_);
    // The move and the clear happen under one hold of the lock, so a concurrent Dispatch lands
    // either in this result or in the next one.
    std::vector<std::vector<std::string>> out(std::make_move_iterator(dispatched_.begin()),
                                              std::make_move_iterator(dispatched_.end()));
    dispatched_.clear();
    return out;
}

bool vuaxo::WaitForDispatches(std::size_t count, int timeoutMs) {
    std::unique_lock<std::mutex> hold(dispatchMutex_);
    return dispatchCv_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [&] { return dispatchTotal_ >= count; });
}

std::size_t vuaxo::DispatchCount() {
    std::lock_guard<std::mutex> hold(dispatchMutex_);
    return dispatchTotal_;
}

void vuaxo::FailInsertAt(int insertNumber) {
    insertsSeen_ = 0;
    failInsertAt_ = insertNumber;
}

void vuaxo::FaultFilterRead() { faultFilterRead_ = true; }

void vuaxo::FailDispatches(int count) {
    std::lock_guard<std::mutex> hold(dispatchMutex_);
    failDispatches_ = count;
}

// Waits for a batch that is waiting now: if another reader takes the batches first, it keeps
// waiting and answers false at timeout.
bool vuaxo::WaitForBatch(int timeoutMs) {
    std::unique_lock<std::mutex> hold(dispatchMutex_);
    return dispatchCv_.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                [&] { return !dispatched_.empty(); });
}
