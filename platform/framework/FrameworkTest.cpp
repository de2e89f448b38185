/*
 * The test-facing layer over FrameworkState: each static call forwards to the process-wide
 * singleton, and Request wraps one opened vuaxo. Open finds the table manager by name, opens a
 * request under a "test" context, and hands the caller a Request that owns the open. That Request
 * later closes the request by its remembered handle, either through Close or on destruction.
 * Command results are copied from CommandOutcome into CommandResult, which has no field for the
 * outcome's error text.
 */
#include "platform/framework/FrameworkTest.h"

#include "platform/framework/ContextInfo.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"

#include <utility>

// The handle is captured now so that Close can still name the request after request_ has been
// cleared.
FrameworkTest::Request::Request(vuaxo* request)
    : request_(request), handle_(request->Handle()) {}

bool FrameworkTest::Request::TakeSample() {
    // Once Close has cleared request_, this returns false without reaching the framework state.
    return request_ && FrameworkState::instance().runTakeSample(request_);
}

int FrameworkTest::Request::RowCount() { return request_ ? request_->NumDataItems() : 0; }

std::string FrameworkTest::Request::Row(int index) {
    // An empty string stands for a closed request or an index outside 0..NumDataItems()-1. For
    // example, with 3 rows, Row(3) and Row(-1) both give "".
    if (!request_ || index < 0 || index >= request_->NumDataItems())
        return std::string();
    // Each row is built from exactly RowSize bytes, so zero bytes inside a row are kept in the
    // string.
    return std::string(request_->Data(index), request_->RowSize());
}

std::vector<std::string> FrameworkTest::Request::Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < RowCount(); ++i)
        rows.push_back(Row(i));
    return rows;
}

std::vector<std::vector<std::string>> FrameworkTest::Request::Dispatched() {
    return request_ ? request_->DispatchedBatches() : std::vector<std::vector<std::string>>();
}

bool FrameworkTest::Request::WaitForDispatches(std::size_t count, int timeoutMs) {
    return request_ && request_->WaitForDispatches(count, timeoutMs);
}

void FrameworkTest::Request::FailInsertAt(int insertNumber) {
    if (request_)
        request_->FailInsertAt(insertNumber);
}

void FrameworkTest::Request::FailDispatches(int count) {
    if (request_)
        request_->FailDispatches(count);
}

void FrameworkTest::Request::FaultFilterRead() {
    if (request_)
        request_->FaultFilterRead();
}

void FrameworkTest::Request::Close() {
    if (!request_)
        return;
    // Cleared before closing, so a second Close, such as the destructor after an explicit Close,
    // returns early. Without this, it would ask closeRequest, which deletes the request, to close
    // the handle again.
    request_ = nullptr;
    FrameworkState::instance().closeRequest(handle_);
}

std::unique_ptr<FrameworkTest::Request> FrameworkTest::Open(const std::string& table,
                                                            RequestDetail detail) {
    FrameworkState& state = FrameworkState::instance();
    TableManager* manager = state.findManager(table);
    if (!manager)
        return nullptr;
    ContextInfo context("test");
    // takesPushes is left at its default, true, so this request enters the table's open list and
    // receives pushes.
    vuaxo* request = state.openRequest(manager, &detail, &context);
    if (!request)
        return nullptr;
    return std::unique_ptr<Request>(new Request(request));
}

namespace {
// The outcome's error field is not carried over, because CommandResult has no place for it.
FrameworkTest::CommandResult convert(const FrameworkState::CommandOutcome& outcome) {
    FrameworkTest::CommandResult result;
    result.delivered = outcome.delivered;
    result.finished = outcome.finished;
    result.hasResult = outcome.hasResult;
    result.result = outcome.result;
    result.message = outcome.message;
    result.steps = outcome.steps;
    return result;
}
}  // namespace

FrameworkTest::CommandResult FrameworkTest::Command(const std::string& text,
                                                    const std::string& user,
                                                    const std::string& subnode) {
    return convert(FrameworkState::instance().runCommand(text, user, subnode));
}

FrameworkTest::CommandResult FrameworkTest::Command(const std::string& text,
                                                    const std::string& user,
                                                    RequestDetail detail) {
    return convert(FrameworkState::instance().runCommand(text, user, std::move(detail)));
}

FrameworkTest::CommandResult FrameworkTest::CommandOnRow(Request& request, int dataRow,
                                                         const std::string& text,
                                                         const std::string& user) {
    return convert(FrameworkState::instance().runCommandOnRow(request.get(), dataRow, text, user));
}

bool FrameworkTest::IsRegistered(const std::string& table) {
    return FrameworkState::instance().findManager(table) != nullptr;
}

std::vector<std::string> FrameworkTest::RegisteredTables() {
    std::vector<std::string> names;
    for (TableManager* manager : FrameworkState::instance().managers())
        names.push_back(std::string(manager->ApplicationName()) + "." + manager->TableName());
    return names;
}

std::vector<FrameworkState::Call> FrameworkTest::Calls() {
    return FrameworkState::instance().calls();
}

std::vector<FrameworkState::Subnode> FrameworkTest::Subnodes() {
    return FrameworkState::instance().subnodes();
}

bool FrameworkTest::RunLoader() { return FrameworkState::instance().runLoaderOnce(); }

void FrameworkTest::FailRegistrations(int count) {
    FrameworkState::instance().failRegistrations(count);
}

void FrameworkTest::FailRegistrationOf(const std::string& table) {
    FrameworkState::instance().failRegistrationOf(table);
}

void FrameworkTest::FailSubnodeRegistrations(int count) {
    FrameworkState::instance().failSubnodeRegistrations(count);
}

void FrameworkTest::FailSubnodeSends(int count) {
    FrameworkState::instance().failSubnodeSends(count);
}

void FrameworkTest::FailLoop() { FrameworkState::instance().failLoop(); }

void FrameworkTest::SetAnswerTemporaryFolder(const std::string& folder) {
    FrameworkState::instance().setAnswerTemporaryFolder(folder);
}

void FrameworkTest::SetSteadyTrim(std::chrono::milliseconds every) {
    FrameworkState::instance().setSteadyTrim(every);
}

void FrameworkTest::SetAnswerFileOpener(std::function<int(const std::string& folder)> open) {
    FrameworkState::instance().setAnswerFileOpener(std::move(open));
}

// Reset closes every open request. A Request still held afterwards passes a handle the state no
// longer knows to closeRequest, which ignores it.
void FrameworkTest::Reset() { FrameworkState::instance().reset(); }
