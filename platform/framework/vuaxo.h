#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/ColumnInfo.h"
#include "platform/framework/GIR6_FILTERINFO.h"
#include "platform/framework/IntfOper.h"
#include "platform/framework/RequestDetail.h"

class ContextInfo;
class TableManager;
class VuaxoAutomationCapsule;

// What takes the rows a request's TakeSample inserts in place of its result buffer (the
// console's answer, which formats each row as it comes). ReceiveRow runs on the thread that
// inserts, under whatever locks the table holds while it inserts (a server's, a log file's),
// so it must never wait on anything outside the agent, a client least of all.
class vuaxoRowReceiver {
public:
    virtual ~vuaxoRowReceiver() = default;
    // One row of the request's row size, borrowed for the call; 0 when it was taken, else
    // the code InsertRow answers.
    virtual unsigned long ReceiveRow(const char* row) = 0;
    // A receiver that keeps the rows it takes (elsewhere than in memory) gives back a copy of
    // the one at `index`, from 0 in the order taken, for the caller to use until its next
    // call; null when it keeps none. The request's table then reads them as if its result
    // buffer held them (Data, NumRowsAllocated).
    virtual char* KeptRow(int index) {
        (void)index;
        return nullptr;
    }
    virtual bool KeepsRows() const { return false; }
};

// One open request on a table and its result rows. A table derives its row class from it
// and fills rows in TakeSample; the framework filters them (CheckForException, which asks
// the table's ColumnIsException once per predicate) and keeps them in a result buffer.
//
// Rows live in two buffers. The result buffer collects what TakeSample inserts. A push
// (UseHandle(Handle()), AddData, Dispatch, ClearCount, Drop) works on a separate push
// buffer that belongs to the thread that called UseHandle, so a push reaching a request
// whose TakeSample is running, on the same thread or another, never mixes with or clears
// the pulled rows. NumDataItems, Data, InsertRow, Dispatch and ClearCount act on the buffer
// of the calling context. A request may hand its pulled rows to a receiver instead
// (ReceiveRowsIn): they are then counted but not kept, and Data answers null for them, unless
// the receiver keeps them: Data then answers its copy, and NumRowsAllocated what the result
// buffer would have grown to for them.
class vuaxo {
public:
    vuaxo(RequestDetail* request, ContextInfo* context, TableManager* manager);
    vuaxo(const vuaxo&) = delete;
    vuaxo& operator=(const vuaxo&) = delete;

    // Virtual operations, in slot order.
    virtual void PrintSelf();
    virtual void TakeSample() = 0;
    virtual unsigned long NumColumns();
    virtual unsigned long GetColumnInfo(ColumnInfo* info, int index);
    virtual long ExecuteCommand(char* command, int length, char* user);
    virtual ~vuaxo();
    virtual unsigned long InsertRow(char* row);
    virtual unsigned long CheckForException(char* row);
    virtual unsigned long ColumnIsException(char* row, char* column, _IntfOper oper,
                                            char* value);
    virtual void CommandCompleted(VuaxoAutomationCapsule* capsule);

    // The same two operations for callers that hold a typed row record.
    unsigned long InsertRow(const void* row) {
        return InsertRow(static_cast<char*>(const_cast<void*>(row)));
    }
    unsigned long CheckForException(const void* row) {
        return CheckForException(static_cast<char*>(const_cast<void*>(row)));
    }

    // Result buffer.
    void SetRowSize(unsigned long bytes);
    void SetAllocationDefault(unsigned long rows);
    unsigned long RowSize() const { return rowSize_; }
    int NumDataItems();
    int NumRowsAllocated();
    int AllocationDefault() const { return static_cast<int>(allocationDefault_); }
    char* Data(int index);  // buffer start + index * row size
    void ClearCount();      // row count back to 0
    // Pulled rows go to `receiver` (borrowed; it must outlive the request or be replaced)
    // from now on; null keeps them in the result buffer again. Set by the thread that runs
    // TakeSample, before it; a push, which fills its own buffer, never looks at it.
    void ReceiveRowsIn(vuaxoRowReceiver* receiver) { receiver_ = receiver; }

    // Predicate tests: nonzero when "field oper value" holds. A character field is compared
    // over its width up to its first zero byte, trailing blanks ignored on both sides,
    // byte by byte. The value of an integer predicate is read by ReadIntegerText; text
    // that is no number makes the predicate fail.
    unsigned long IsException(_IntfOper oper, const char* field, const char* value, int width);
    unsigned long IsException(_IntfOper oper, long field, const char* value);
    unsigned long IsException(_IntfOper oper, int field, const char* value) {
        return IsException(oper, static_cast<long>(field), value);
    }

    // How the text of an integer predicate is read, wherever it is: a decimal number with an
    // optional sign, white space alike on either side of it, nothing else. `value` is set for
    // a Number only; OutOfRange is a number beyond long.
    enum class IntegerText { Number, NoNumber, OutOfRange };
    static IntegerText ReadIntegerText(const char* text, long& value);

    // Facts of the request.
    const char* ApplicationName() const { return application_.c_str(); }
    const char* TableName() const { return table_.c_str(); }
    int Interval() const { return settings_.interval; }              // seconds
    int _get_interval() const { return settings_.interval * 1000; }  // milliseconds
    int _get_sampletype() const { return settings_.sampleType; }
    int IsHistoryRequest() const { return settings_.history ? 1 : 0; }
    const char* SituationName() const { return settings_.situation.c_str(); }  // "" when none
    const char* DestinationNode() const { return settings_.destination.c_str(); }
    void DumpThresholds();
    TableManager* Manager() const { return manager_; }

    // What an answer lost. A table whose TakeSample made rows for the request that did not all
    // reach InsertRow says so, with why, as soon as it knows (RowsLost); the framework marks a
    // pulled row that InsertRow refused itself (RowsNotTaken). The requester is then told that
    // the answer is not whole rather than given its rows as if they were all. A reason that
    // lies with one of the product's sources of rows names that source (`source`: the name the
    // requester knows it by); the others name none. The first reason, with its source, stands
    // until the next TakeSample. Called on the thread that runs TakeSample.
    enum RowLoss {
        RowsWhole = 0,
        RowsUnreadable,   // rows the table kept in a temporary file could not be read back
        RowsEndedEarly,   // TakeSample ended before it had made all its rows (a raise inside it)
        RowsNotTaken,     // InsertRow refused a row (no room to keep it)
        RowsNotRead,      // a read of what the table makes its rows from failed (a file, a folder)
        RowsNotAnswered,  // the source's rows were asked for and never came (no answer, a cut)
        RowsSourceBusy,   // the source already had as many requests waiting as it may hold
        RowsNotCollected  // the source's PMI data could not be collected (the call failed, or
                          // the collector took the request and never served it)
    };
    void RowsLost(RowLoss why, const char* source = nullptr) {
        if (lost_ != RowsWhole)
            return;
        lost_ = why;
        lostSource_ = source ? source : "";
    }
    RowLoss LostRows() const { return lost_; }
    // The source the first reason names; empty when it names none.
    const std::string& LostRowsSource() const { return lostSource_; }
    // Rows pushed to this request that never reached its reader: a push's InsertRow refused
    // them, or their batch was dropped because the reader fell too far behind. Any thread.
    std::size_t LostPushedRows() const { return lostPushed_.load(); }

    // Subnode walk: GetSubnode gives the next subnode of the request, null after the last.
    void ResetGetSubnode() { nextSubnode_ = 0; }
    const char* GetSubnode();

    // Predicate walk: 0 and the next predicate, nonzero when none is left (the walk then
    // starts over on the next call).
    int GetFilterInfo(GIR6_FILTERINFO** info);
    void ResetGetFilterInfo() { nextFilter_ = 0; }

    // Column lookup by name, case-insensitive; 0 when the table has the column.
    unsigned long GetColumnInfoByName(ColumnInfo* info, const char* name);
    unsigned long GetColumnInfoByName(ColumnInfo& info, const char* name) {
        return GetColumnInfoByName(&info, name);
    }

    // Take Action: the command carried by this request is complete.
    void FinishedAutomationCommand(VuaxoAutomationCapsule* capsule);

    // Push path.
    unsigned int Handle() const { return handle_; }
    unsigned int SequenceNumber() const { return sequence_; }
    static int UseHandle(unsigned int handle);  // 0 when the handle names an open request
    unsigned long Dispatch();                   // 0 when sent
    void Drop();

    // Framework side: what pushes delivered, and faults on demand.
    std::vector<std::vector<std::string>> DispatchedBatches();
    // Removes and returns the batches delivered so far (the console's stream reads them).
    std::vector<std::vector<std::string>> TakeDispatchedBatches();
    // Waits until at least count batches were delivered in total; false on timeout.
    bool WaitForDispatches(std::size_t count, int timeoutMs);
    std::size_t DispatchCount();
    void FailInsertAt(int insertNumber);  // the insertNumber-th InsertRow (from 0) fails
    void FailDispatches(int count);       // the next count dispatches fail
    // The next GetFilterInfo faults: it throws, as a framework call that breaks would, into
    // whatever recovery frame the table opened around it.
    void FaultFilterRead();
    // Waits until a delivered batch is waiting to be taken; false on timeout.
    bool WaitForBatch(int timeoutMs);

private:
    struct RowBuffer {
        char* data = nullptr;
        int count = 0;
        int capacity = 0;
    };
    struct StoredPredicate {
        std::string column;
        std::string bytes;
        std::string text;  // the value as text, for ColumnIsException
        GIR6_FILTERINFO info;
    };

    RowBuffer& active();
    // The capacity a buffer of `capacity` rows grows to; 0 when it cannot grow.
    long long grown(int capacity) const;
    unsigned long grow(RowBuffer& buffer);
    unsigned long insert(RowBuffer& buffer, char* row);

    TableManager* manager_;
    std::string application_;
    std::string table_;
    std::vector<std::unique_ptr<StoredPredicate>> predicates_;
    RequestDetail::Settings settings_;
    std::size_t nextSubnode_ = 0;
    std::size_t nextFilter_ = 0;

    unsigned long rowSize_ = 0;
    unsigned long allocationDefault_ = 1;
    RowBuffer result_;
    RowBuffer push_;
    vuaxoRowReceiver* receiver_ = nullptr;
    RowLoss lost_ = RowsWhole;
    std::string lostSource_;
    std::atomic<std::size_t> lostPushed_{0};
    std::atomic<int> insertsSeen_{0};
    std::atomic<int> failInsertAt_{-1};
    std::atomic<bool> faultFilterRead_{false};

    unsigned int handle_;
    unsigned int sequence_;

    std::mutex dispatchMutex_;
    std::condition_variable dispatchCv_;
    std::deque<std::vector<std::string>> dispatched_;
    std::size_t dispatchTotal_ = 0;
    int failDispatches_ = 0;

    friend class FrameworkState;
};
