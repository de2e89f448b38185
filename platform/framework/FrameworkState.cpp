/*
 * Process-wide state of the framework: the registered table managers, the open requests by handle,
 * the product's command callbacks, the console's settings, the subnodes, and counters that make
 * chosen calls fail, all behind one mutex. Only the shutdown flag and the wake-up pipe are atomics
 * outside it. Where a table manager's lock is also needed, the manager's lock is always taken
 * first and the mutex second, and requests are deleted only after both are released. Command
 * callbacks, CreateVuaxo, TakeSample and the loader are called without the mutex held. reset
 * closes every open request and then restores each setting to its default.
 */
#include "platform/framework/FrameworkState.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "platform/framework/ContextInfo.h"
#include "platform/framework/FrameworkCodes.h"
#include "platform/framework/RequestDetail.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/VuaxoAutomationCapsule.h"
#include "platform/framework/vuaxo.h"
#include "platform/services/TAV6.h"

TAV6_UNIT("VUAXO");

namespace {

// Shutdown state lives outside the singleton so that a signal handler never reaches a
// function-local static's guarded initialisation.
std::atomic<int> shutdownFlag{0};
std::atomic<int> shutdownPipeFd{-1};

// The request that carries a command aimed at a subnode rather than at a table row.
class RemoteActionRequest : public vuaxo {
public:
    // A request with no rows of its own, since its TakeSample does nothing; it exists only to
    // carry a command's RequestDetail and table name to deliver.
    explicit RemoteActionRequest(RequestDetail* detail) : vuaxo(detail, nullptr, nullptr) {}
    void TakeSample() override {}
};

// Gives failTables_ one case: failRegistrationOf stores the name in upper case, and
// registerManager upper-cases the table name before looking it up, so "proc" refuses "PROC".
std::string upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

FrameworkState& FrameworkState::instance() {
    // Never destroyed: signal handlers and late threads may still reach it at exit.
    static FrameworkState* state = new FrameworkState();
    return *state;
}

// calls() hands back a copy, so a caller reads the recorded calls without holding the mutex.
void FrameworkState::record(const char* name, std::vector<std::string> args) {
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.push_back(Call{name, std::move(args)});
}

std::vector<FrameworkState::Call> FrameworkState::calls() {
    std::lock_guard<std::mutex> hold(mutex_);
    return calls_;
}

void FrameworkState::setHostname(const char* name) {
    std::lock_guard<std::mutex> hold(mutex_);
    hostname_ = name ? name : "";
}

std::string FrameworkState::hostname() {
    std::lock_guard<std::mutex> hold(mutex_);
    return hostname_;
}

// Reads no state. The buffer is zeroed and one byte is kept back, so the name stays terminated
// even when gethostname truncates it; a failing call gives "localhost".
std::string FrameworkState::frameworkHostname() {
    char name[256] = {0};
    if (gethostname(name, sizeof name - 1) != 0)
        return "localhost";
    return name;
}

void FrameworkState::setProduct(const char* code, const char* version) {
    std::lock_guard<std::mutex> hold(mutex_);
    product_ = code ? code : "";
    version_ = version ? version : "";
}

std::string FrameworkState::productCode() {
    std::lock_guard<std::mutex> hold(mutex_);
    return product_;
}

std::string FrameworkState::productVersion() {
    std::lock_guard<std::mutex> hold(mutex_);
    return version_;
}

// The checks run in this order: a null manager is refused before the lock is taken; the failure
// counter is then used up one call at a time (failRegistrations(2) refuses the next two
// registrations, whatever their table); a table on the refusal list is refused on every try; a
// manager already registered, or one with the same application and table names in any case, gives
// DUPLICATE_TABLE.
unsigned long FrameworkState::registerManager(TableManager* manager) {
    if (!manager)
        return VUAXO_RC_NO_MANAGER;
    std::lock_guard<std::mutex> hold(mutex_);
    if (failRegistrations_ > 0) {
        --failRegistrations_;
        return VUAXO_RC_REGISTRATION_REFUSED;
    }
    std::string table = upper(manager->TableName());
    if (std::find(failTables_.begin(), failTables_.end(), table) != failTables_.end())
        return VUAXO_RC_REGISTRATION_REFUSED;
    for (TableManager* known : managers_) {
        if (known == manager ||
            (strcasecmp(known->ApplicationName(), manager->ApplicationName()) == 0 &&
             strcasecmp(known->TableName(), manager->TableName()) == 0))
            return VUAXO_RC_DUPLICATE_TABLE;
    }
    managers_.push_back(manager);
    return VUAXO_RC_OK;
}

// Expects a non-null manager. The manager's lock is taken before the mutex, in the same order as
// openRequest and closeRequest. The requests it owned are deleted only after both locks are
// released.
void FrameworkState::forgetManager(TableManager* manager) {
    std::vector<vuaxo*> orphans;
    manager->lock();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        managers_.erase(std::remove(managers_.begin(), managers_.end(), manager),
                        managers_.end());
        for (auto it = open_.begin(); it != open_.end();) {
            if (it->second->Manager() == manager) {
                orphans.push_back(it->second);
                it = open_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The manager's request list is emptied under its own lock, before the requests that list
    // named are deleted.
    manager->GetVuaxoList().Clear();
    manager->unlock();
    for (vuaxo* request : orphans)
        delete request;
}

std::vector<TableManager*> FrameworkState::managers() {
    std::lock_guard<std::mutex> hold(mutex_);
    return managers_;
}

// "APP.TABLE" is split at its first dot and both halves must match, in any case. A name without a
// dot matches the table of any application, and the first manager registered wins.
TableManager* FrameworkState::findManager(const std::string& name) {
    std::lock_guard<std::mutex> hold(mutex_);
    std::string::size_type dot = name.find('.');
    for (TableManager* manager : managers_) {
        bool match;
        if (dot == std::string::npos)
            match = strcasecmp(manager->TableName(), name.c_str()) == 0;
        else
            match = strcasecmp(manager->ApplicationName(), name.substr(0, dot).c_str()) == 0 &&
                    strcasecmp(manager->TableName(), name.substr(dot + 1).c_str()) == 0;
        if (match)
            return manager;
    }
    return nullptr;
}

// CreateVuaxo runs with no lock held; an exception or a null result gives null. Every request is
// entered under its handle, but only one that takes pushes goes on the manager's request list.
vuaxo* FrameworkState::openRequest(TableManager* manager, RequestDetail* detail,
                                   ContextInfo* context, bool takesPushes) {
    if (!manager)
        return nullptr;
    vuaxo* request = nullptr;
    try {
        request = manager->CreateVuaxo(detail, context);
    } catch (...) {
        TAV6_FUNCTION(tb, "FrameworkState::openRequest", 0x200);
        if (TAV6_Flags(&tb) & TAV6_ERROR)
            TAV6_Printf(&tb, __LINE__, "CreateVuaxo of table %s ended with an exception",
                        manager->TableName());
        return nullptr;
    }
    if (!request)
        return nullptr;
    manager->lock();
    if (takesPushes)
        manager->GetVuaxoList().Append(request);
    {
        std::lock_guard<std::mutex> hold(mutex_);
        open_[request->Handle()] = request;
    }
    manager->unlock();
    return request;
}

// The manager cannot be locked while the mutex is held, because the lock order is manager first.
// So the manager is looked up, the mutex is released, the manager is locked, and the handle is
// looked up again, since another thread may have closed it in between. An unknown handle does
// nothing.
void FrameworkState::closeRequest(unsigned int handle) {
    TableManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = open_.find(handle);
        if (it == open_.end())
            return;
        manager = it->second->Manager();
    }
    vuaxo* request = nullptr;
    if (manager)
        manager->lock();
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = open_.find(handle);
        if (it != open_.end()) {
            request = it->second;
            open_.erase(it);
        }
    }
    if (manager) {
        if (request)
            manager->GetVuaxoList().Remove(request);
        manager->unlock();
    }
    // Runs outside both locks; request is null here when the second lookup found the handle
    // already gone.
    delete request;
}

bool FrameworkState::isOpenHandle(unsigned int handle) {
    std::lock_guard<std::mutex> hold(mutex_);
    return open_.count(handle) != 0;
}

// Clears the subnode and filter cursors and the lost-row mark left by an earlier run before each
// sample. An exception gives false, and the rows and the mark stay as TakeSample left them.
bool FrameworkState::runTakeSample(vuaxo* request) {
    if (!request)
        return false;
    request->ResetGetSubnode();
    request->ResetGetFilterInfo();
    request->lost_ = vuaxo::RowsWhole;
    request->lostSource_.clear();
    try {
        request->TakeSample();
    } catch (...) {
        TAV6_FUNCTION(tb, "FrameworkState::runTakeSample", 0x200);
        if (TAV6_Flags(&tb) & TAV6_ERROR)
            TAV6_Printf(&tb, __LINE__, "TakeSample of table %s ended with an exception",
                        request->TableName());
        return false;
    }
    return true;
}

void FrameworkState::setLoader(AXO_AgentLoader loader) {
    std::lock_guard<std::mutex> hold(mutex_);
    loader_ = loader;
}

// The called flag is set under the mutex before the loader runs, so of two concurrent callers only
// one runs it. The answer is true whenever a loader is set, even on later calls or after it threw;
// false only when none is set.
bool FrameworkState::runLoaderOnce() {
    AXO_AgentLoader loader;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (!loader_ || loaderCalled_)
            return loader_ != nullptr;
        loaderCalled_ = true;
        loader = loader_;
    }
    try {
        loader();
    } catch (...) {
        TAV6_FUNCTION(tb, "FrameworkState::runLoaderOnce", 0x200);
        if (TAV6_Flags(&tb) & TAV6_ERROR)
            TAV6_Printf(&tb, __LINE__, "the agent loader ended with an exception");
    }
    return true;
}

// A prefix registered again gets the new callback in its old place, which matters because deliver
// takes the first match and falls back to the first entry. A null prefix is stored as empty, and
// an empty prefix is never matched as a prefix.
void FrameworkState::registerCommandCallback(const char* prefix, AXO_CommandCallback callback) {
    std::string key = prefix ? prefix : "";
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& entry : callbacks_) {
        if (entry.first == key) {
            entry.second = callback;
            return;
        }
    }
    callbacks_.emplace_back(key, callback);
}

void FrameworkState::setResultDescriber(ConsoleResultDescriber describer) {
    std::lock_guard<std::mutex> hold(mutex_);
    resultDescriber_ = describer;
}

ConsoleResultDescriber FrameworkState::resultDescriber() {
    std::lock_guard<std::mutex> hold(mutex_);
    return resultDescriber_;
}

void FrameworkState::setActionHelp(std::vector<ConsoleActionHelp> commands) {
    std::lock_guard<std::mutex> hold(mutex_);
    actionHelp_ = std::move(commands);
}

std::vector<ConsoleActionHelp> FrameworkState::actionHelp() {
    std::lock_guard<std::mutex> hold(mutex_);
    return actionHelp_;
}

void FrameworkState::setAnswerFallback(const std::string& fallback, ConsoleAnswerTrouble report) {
    std::lock_guard<std::mutex> hold(mutex_);
    answerFolders_.fallback = fallback;
    answerFolders_.report = report;
}

void FrameworkState::setAnswerTemporaryFolder(const std::string& folder) {
    std::lock_guard<std::mutex> hold(mutex_);
    answerFolders_.temporary = folder;
}

void FrameworkState::setAnswerFileOpener(std::function<int(const std::string& folder)> open) {
    std::lock_guard<std::mutex> hold(mutex_);
    answerFolders_.open = std::move(open);
}

FrameworkState::AnswerFolders FrameworkState::answerFolders() {
    std::lock_guard<std::mutex> hold(mutex_);
    return answerFolders_;
}

// True only for the first ask about a folder since the last reset, which is how each folder's
// trouble is told once in the process.
bool FrameworkState::firstTroubleOf(const std::string& folder) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (std::find(troubledFolders_.begin(), troubledFolders_.end(), folder) != troubledFolders_.end())
        return false;
    troubledFolders_.push_back(folder);
    return true;
}

void FrameworkState::setSteadyTrim(std::chrono::milliseconds every) {
    std::lock_guard<std::mutex> hold(mutex_);
    steadyTrim_ = every;
}

std::chrono::milliseconds FrameworkState::steadyTrim() {
    std::lock_guard<std::mutex> hold(mutex_);
    return steadyTrim_;
}

// The callback is picked under the mutex and called without it. Prefixes are tried in registration
// order, so with "AB" registered before "ABC", the command "ABCD" goes to "AB". An exception from
// the callback is traced, and the outcome is still read from the capsule, with delivered true.
FrameworkState::CommandOutcome FrameworkState::deliver(vuaxo* request, int dataRow,
                                                       const std::string& command,
                                                       const std::string& user) {
    CommandOutcome outcome;
    AXO_CommandCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        // The product prefix routes the command; a text without a known prefix goes to the
        // first product that registered (this agent is the only one).
        for (const auto& entry : callbacks_) {
            if (!entry.first.empty() && command.compare(0, entry.first.size(), entry.first) == 0) {
                callback = entry.second;
                break;
            }
        }
        if (!callback && !callbacks_.empty())
            callback = callbacks_.front().second;
    }
    if (!callback || !request) {
        outcome.error = "no command callback is registered";
        return outcome;
    }
    VuaxoAutomationCapsule capsule(command.c_str(), user.c_str(), request, dataRow);
    outcome.delivered = true;
    try {
        callback(&capsule);
    } catch (...) {
        TAV6_FUNCTION(tb, "FrameworkState::deliver", 0x200);
        if (TAV6_Flags(&tb) & TAV6_ERROR)
            TAV6_Printf(&tb, __LINE__, "a command callback ended with an exception");
    }
    outcome.finished = capsule.Finished();
    outcome.hasResult = capsule.HasResults();
    outcome.result = capsule.Results();
    outcome.message = capsule.Message();
    outcome.steps = capsule.Steps();
    return outcome;
}

FrameworkState::CommandOutcome FrameworkState::runCommand(const std::string& command,
                                                          const std::string& user,
                                                          const std::string& subnode) {
    // The destination node is set even when it is empty; a subnode is added only when one is
    // named.
    RequestDetail detail;
    detail.SetDestinationNode(subnode);
    if (!subnode.empty())
        detail.AddSubnode(subnode);
    return runCommand(command, user, detail);
}

FrameworkState::CommandOutcome FrameworkState::runCommand(const std::string& command,
                                                          const std::string& user,
                                                          RequestDetail detail) {
    // The request points at the local copy of detail, which outlives the call to deliver.
    RemoteActionRequest request(&detail);
    // Commands aimed at a managed system rather than a table row arrive on this pseudo-table.
    request.table_ = "CLACTRMT";
    return deliver(&request, 0, command, user);
}

FrameworkState::CommandOutcome FrameworkState::runCommandOnRow(vuaxo* request, int dataRow,
                                                               const std::string& command,
                                                               const std::string& user) {
    return deliver(request, dataRow, command, user);
}

// Only queues the subnode: it shows in subnodes() after the next successful subnodeSendRequest. An
// empty name is refused before the failure counter is touched.
int FrameworkState::subnodeRegister(const char* name, const char* affinity, const char* product,
                                    const char* version) {
    if (!name || !*name)
        return static_cast<int>(VUAXO_RC_BAD_ARGUMENT);
    std::lock_guard<std::mutex> hold(mutex_);
    if (failSubnodeRegistrations_ > 0) {
        --failSubnodeRegistrations_;
        return static_cast<int>(VUAXO_RC_SUBNODE_REFUSED);
    }
    pendingSubnodes_.push_back(Subnode{name, affinity ? affinity : "", product ? product : "",
                                       version ? version : ""});
    return 0;
}

// A send made to fail drops the whole pending batch. Otherwise each pending subnode replaces a
// known one with the same name or is appended, so of two with one name in a batch, the later one
// is kept.
int FrameworkState::subnodeSendRequest() {
    std::lock_guard<std::mutex> hold(mutex_);
    if (failSubnodeSends_ > 0) {
        --failSubnodeSends_;
        pendingSubnodes_.clear();
        return static_cast<int>(VUAXO_RC_SUBNODE_REFUSED);
    }
    if (pendingSubnodes_.empty())
        return static_cast<int>(VUAXO_RC_NO_PENDING_SUBNODE);
    for (Subnode& pending : pendingSubnodes_) {
        auto known = std::find_if(subnodes_.begin(), subnodes_.end(),
                                  [&](const Subnode& s) { return s.name == pending.name; });
        if (known != subnodes_.end())
            *known = pending;
        else
            subnodes_.push_back(pending);
    }
    pendingSubnodes_.clear();
    return 0;
}

std::vector<FrameworkState::Subnode> FrameworkState::subnodes() {
    std::lock_guard<std::mutex> hold(mutex_);
    return subnodes_;
}

// Each refused registration takes one from this count; setting it replaces any count still left.
void FrameworkState::failRegistrations(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    failRegistrations_ = count;
}

void FrameworkState::failRegistrationOf(const std::string& table) {
    std::lock_guard<std::mutex> hold(mutex_);
    failTables_.push_back(upper(table));
}

void FrameworkState::failSubnodeRegistrations(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    failSubnodeRegistrations_ = count;
}

void FrameworkState::failSubnodeSends(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    failSubnodeSends_ = count;
}

void FrameworkState::failLoop() {
    std::lock_guard<std::mutex> hold(mutex_);
    failLoop_ = true;
}

// A fault set by failLoop is reported by exactly one call and then cleared.
bool FrameworkState::takeLoopFault() {
    std::lock_guard<std::mutex> hold(mutex_);
    bool fault = failLoop_;
    failLoop_ = false;
    return fault;
}

// errno is saved and restored so that a handler that interrupts other code leaves its errno as it
// was. With no pipe set, only the flag is raised.
void FrameworkState::requestShutdown() {
    // Async-signal-safe: an atomic store and a write(2) on the wake-up pipe.
    int savedErrno = errno;
    shutdownFlag.store(1);
    int fd = shutdownPipeFd.load();
    if (fd >= 0) {
        char byte = 1;
        ssize_t ignored = write(fd, &byte, 1);
        (void)ignored;
    }
    errno = savedErrno;
}

// Handles are copied under the mutex and closed one by one without it, since closeRequest must
// take each manager's lock before the mutex. The shutdown flag is cleared, but the pipe descriptor
// is kept.
void FrameworkState::reset() {
    std::vector<unsigned int> handles;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        for (const auto& entry : open_)
            handles.push_back(entry.first);
    }
    for (unsigned int handle : handles)
        closeRequest(handle);
    std::lock_guard<std::mutex> hold(mutex_);
    calls_.clear();
    hostname_.clear();
    product_.clear();
    version_.clear();
    managers_.clear();
    loader_ = nullptr;
    loaderCalled_ = false;
    callbacks_.clear();
    resultDescriber_ = nullptr;
    actionHelp_.clear();
    answerFolders_ = AnswerFolders();
    troubledFolders_.clear();
    steadyTrim_ = DefaultSteadyTrim;
    subnodes_.clear();
    pendingSubnodes_.clear();
    failRegistrations_ = 0;
    failTables_.clear();
    failSubnodeRegistrations_ = 0;
    failSubnodeSends_ = 0;
    failLoop_ = false;
    shutdownFlag.store(0);
}

bool FrameworkState::shutdownRequested() { return shutdownFlag.load() != 0; }

// requestShutdown writes one byte to this descriptor on each request; -1 stops the writes.
void FrameworkState::setShutdownPipe(int writeFd) { shutdownPipeFd.store(writeFd); }
