#pragma once
// Test API of the framework: what the real framework's requesters do, driven from a test.
//
//   RequestDetail detail;
//   detail.AddTextPredicate("SERVER_NAM", INTF_EQ, "server1").AddSubnode("server1:host:ZEVB");
//   auto request = FrameworkTest::Open("ZEVAPPSRV", detail);   // CreateVuaxo, now open
//   request->TakeSample();                                       // no framework lock held
//   for (const std::string& row : request->Rows()) ...
//   ... push rows through the table; request->Dispatched() shows each batch ...
//
// A table is named "TABLE" or "APPL.TABLE", ignoring case.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/FrameworkState.h"
#include "platform/framework/RequestDetail.h"

class vuaxo;

class FrameworkTest {
public:
    // One request, open on its table until Close or destruction.
    class Request {
    public:
        ~Request() { Close(); }
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        vuaxo* get() const { return request_; }
        vuaxo* operator->() const { return request_; }
        unsigned int Handle() const { return handle_; }

        // TakeSample on the calling thread; false when it threw.
        bool TakeSample();
        // The rows TakeSample inserted, each as its row-size bytes.
        int RowCount();
        std::string Row(int index);
        std::vector<std::string> Rows();
        // What pushes delivered, one batch per Dispatch.
        std::vector<std::vector<std::string>> Dispatched();
        bool WaitForDispatches(std::size_t count, int timeoutMs = 30000);
        void FailInsertAt(int insertNumber);
        void FailDispatches(int count);
        // The request's next filter read throws (vuaxo::FaultFilterRead).
        void FaultFilterRead();
        void Close();

    private:
        friend class FrameworkTest;
        explicit Request(vuaxo* request);
        vuaxo* request_;
        unsigned int handle_;
    };

    struct CommandResult {
        bool delivered = false;
        bool finished = false;
        bool hasResult = false;
        long result = 0;
        std::string message;
        std::vector<std::string> steps;  // SetResults, SetMessage, Finished as they came
    };

    // Opens a request (null when the table is not registered or created no request).
    static std::unique_ptr<Request> Open(const std::string& table, RequestDetail detail);
    // A Take Action command aimed at a subnode, issued by user.
    static CommandResult Command(const std::string& text, const std::string& user,
                                 const std::string& subnode);
    // The same with the remote-action request's destination node and subnodes as given.
    static CommandResult Command(const std::string& text, const std::string& user,
                                 RequestDetail detail);
    // A Take Action command issued against row dataRow of an open request.
    static CommandResult CommandOnRow(Request& request, int dataRow, const std::string& text,
                                      const std::string& user);

    static bool IsRegistered(const std::string& table);
    static std::vector<std::string> RegisteredTables();  // "APPL.TABLE", in order
    static std::vector<FrameworkState::Call> Calls();
    static std::vector<FrameworkState::Subnode> Subnodes();
    static bool RunLoader();

    static void FailRegistrations(int count);
    static void FailRegistrationOf(const std::string& table);
    static void FailSubnodeRegistrations(int count);
    static void FailSubnodeSends(int count);
    // The next turn of dovmain's loop raises (an exception that ends the loop).
    static void FailLoop();
    // The console's answers go to this folder in place of TMPDIR (empty: TMPDIR again).
    static void SetAnswerTemporaryFolder(const std::string& folder);
    // Every answer's file that a spool makes without an opener of its own (the console's and a
    // sorting pass's alike) is made by `open` in the folder it is given: a descriptor, or -1
    // with errno (a file that cannot be read back, a folder that refuses it). Null: unnamed
    // files again.
    static void SetAnswerFileOpener(std::function<int(const std::string& folder)> open);
    // A burst of large console answers that never stops trims the heap this often in place of
    // every 30 s (the reset's value).
    static void SetSteadyTrim(std::chrono::milliseconds every);

    // Back to a fresh framework (open requests closed; tables, callbacks, subnodes, faults,
    // call journal and shutdown request forgotten).
    static void Reset();
};
