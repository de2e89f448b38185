#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ContextInfo;
class RequestDetail;
class TableManager;
class VuaxoAutomationCapsule;
class vuaxo;

typedef long (*AXO_AgentLoader)();
typedef long (*AXO_CommandCallback)(VuaxoAutomationCapsule*);
// The product's text of a command result (never null).
typedef const char* (*ConsoleResultDescriber)(long result);
// A Take Action command the product accepts, as the console's HELP ACTIONS lists it.
struct ConsoleActionHelp {
    std::string word;
    std::string parameters;  // as the command text takes them; empty for none
    std::string example;     // one whole command text
    std::string effect;      // what the example changes, shown beside it; empty when nothing
};

// The framework's process-wide state: registered tables, open requests by handle, the
// product's identity and callbacks, registered subnodes, faults asked for by tests, and the
// shutdown signal. dovmain, the console and the test API all work through it.
//
// Lock order: a table manager's lock, then this state's mutex. The mutex is never held
// while a table, loader or command callback runs.
class FrameworkState {
public:
    struct Call {
        std::string name;
        std::vector<std::string> args;
    };
    struct Subnode {
        std::string name;
        std::string affinity;
        std::string product;
        std::string version;
    };
    struct CommandOutcome {
        bool delivered = false;  // a callback took the command
        bool finished = false;   // FinishedAutomationCommand was called
        bool hasResult = false;  // SetResults was called
        long result = 0;
        std::string message;
        std::string error;       // why the command was not delivered
        std::vector<std::string> steps;  // the capsule's Steps()
    };

    static FrameworkState& instance();

    // Call journal of the AXO_ functions, in call order.
    void record(const char* name, std::vector<std::string> args);
    std::vector<Call> calls();

    // Identity.
    void setHostname(const char* name);
    std::string hostname();
    std::string frameworkHostname();  // the framework's own host name
    void setProduct(const char* code, const char* version);
    std::string productCode();
    std::string productVersion();

    // Tables.
    unsigned long registerManager(TableManager* manager);
    void forgetManager(TableManager* manager);
    std::vector<TableManager*> managers();
    // Finds "TABLE" or "APPL.TABLE", ignoring case.
    TableManager* findManager(const std::string& name);

    // Requests. open: CreateVuaxo (no lock held), then enters the table's open list, which
    // pushes walk. A request that takes no pushes (the console's one-shot QUERY, whose answer
    // is what its TakeSample reads) is open by its handle only: no push reaches it, so no
    // pushed copy stands in for a row its TakeSample reads.
    vuaxo* openRequest(TableManager* manager, RequestDetail* detail, ContextInfo* context,
                       bool takesPushes = true);
    // Leaves the open list and deletes the request; unknown handles are ignored.
    void closeRequest(unsigned int handle);
    bool isOpenHandle(unsigned int handle);
    // Restarts the request's subnode and predicate walks and what it lost (vuaxo::LostRows),
    // and calls TakeSample with no framework lock held. False when TakeSample threw (the rows
    // inserted so far stay).
    bool runTakeSample(vuaxo* request);

    // Loader.
    void setLoader(AXO_AgentLoader loader);
    // Calls the loader the first time only; false when none is registered.
    bool runLoaderOnce();

    // Take Action.
    void registerCommandCallback(const char* prefix, AXO_CommandCallback callback);
    // Delivers a command aimed at a subnode (the remote-action pseudo-table "CLACTRMT").
    CommandOutcome runCommand(const std::string& command, const std::string& user,
                              const std::string& subnode);
    // On a remote-action request of the given detail (its destination and subnodes).
    CommandOutcome runCommand(const std::string& command, const std::string& user, RequestDetail detail);
    // Delivers a command issued against row dataRow of an open request.
    CommandOutcome runCommandOnRow(vuaxo* request, int dataRow, const std::string& command,
                                   const std::string& user);
    // What the console shows after a command's result code; null for the code alone.
    void setResultDescriber(ConsoleResultDescriber describer);
    ConsoleResultDescriber resultDescriber();
    // The product's own list of its commands, for HELP ACTIONS; empty until it gives one.
    void setActionHelp(std::vector<ConsoleActionHelp> commands);
    std::vector<ConsoleActionHelp> actionHelp();
    // Where the console's answers go beyond their bound in memory: `temporary` in place of
    // TMPDIR when not empty (tests), then `fallback`, the product's own folder, when TMPDIR
    // does not take them; `report` tells the operator of a folder that did not, and why.
    // `open` (tests) makes an answer's file in a folder in place of an unnamed file: a
    // descriptor, or -1 with errno.
    typedef void (*ConsoleAnswerTrouble)(const std::string& what, const std::string& reason);
    struct AnswerFolders {
        std::string temporary;
        std::string fallback;
        ConsoleAnswerTrouble report = nullptr;
        std::function<int(const std::string& folder)> open;
    };
    void setAnswerFallback(const std::string& fallback, ConsoleAnswerTrouble report);
    void setAnswerTemporaryFolder(const std::string& folder);
    void setAnswerFileOpener(std::function<int(const std::string& folder)> open);
    AnswerFolders answerFolders();
    // True the first time a folder's trouble is told (until a reset).
    bool firstTroubleOf(const std::string& folder);
    // How long a burst of large console answers that never stops goes between heap trims
    // (ConsoleSession); a test that makes a burst sets it past the test's length.
    static constexpr std::chrono::milliseconds DefaultSteadyTrim{30000};
    void setSteadyTrim(std::chrono::milliseconds every);
    std::chrono::milliseconds steadyTrim();

    // Subnodes: Register keeps one pending registration, SendRequest completes it.
    int subnodeRegister(const char* name, const char* affinity, const char* product,
                        const char* version);
    int subnodeSendRequest();
    std::vector<Subnode> subnodes();

    // Faults on demand.
    void failRegistrations(int count);             // the next count registrations
    void failRegistrationOf(const std::string& table);
    void failSubnodeRegistrations(int count);
    void failSubnodeSends(int count);
    // dovmain's loop raises at its next turn, as an exception escaping the console would.
    void failLoop();
    bool takeLoopFault();

    // Shutdown: async-signal-safe request, and the pipe dovmain waits on.
    static void requestShutdown();
    static bool shutdownRequested();
    static void setShutdownPipe(int writeFd);

    // Forgets tables, callbacks, subnodes, faults, journal and the shutdown request, and
    // closes every open request. For tests that run several scenarios in one process.
    void reset();

private:
    FrameworkState() = default;
    CommandOutcome deliver(vuaxo* request, int dataRow, const std::string& command,
                           const std::string& user);

    std::mutex mutex_;
    std::vector<Call> calls_;
    std::string hostname_;
    std::string product_;
    std::string version_;
    std::vector<TableManager*> managers_;
    std::map<unsigned int, vuaxo*> open_;
    AXO_AgentLoader loader_ = nullptr;
    bool loaderCalled_ = false;
    std::vector<std::pair<std::string, AXO_CommandCallback>> callbacks_;
    ConsoleResultDescriber resultDescriber_ = nullptr;
    std::vector<ConsoleActionHelp> actionHelp_;
    AnswerFolders answerFolders_;
    std::vector<std::string> troubledFolders_;
    std::chrono::milliseconds steadyTrim_ = DefaultSteadyTrim;
    std::vector<Subnode> subnodes_;
    std::vector<Subnode> pendingSubnodes_;
    int failRegistrations_ = 0;
    std::vector<std::string> failTables_;
    int failSubnodeRegistrations_ = 0;
    int failSubnodeSends_ = 0;
    bool failLoop_ = false;
};
