#pragma once
// Two small tables that exist only in tests, to exercise the framework before the agent's
// own tables do: ZVS.SAMPLE (pulled) and ZVS.SAMPEVT (pushed events). Each has a
// character and an integer column after its originnode column.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/IntfOper.h"
#include "platform/framework/TableManager.h"
#include "platform/framework/vuaxo.h"

class VuaxoAutomationCapsule;

struct sample_data_t {
    char originnode[32];
    char name[16];
    int value;
};

struct sampevt_data_t {
    char originnode[32];
    char text[24];
    int severity;
};

// What the sample tables saw, for tests to check.
struct SampleObservations {
    struct Predicate {
        std::string column;
        _IntfOper oper;
        std::string value;
    };
    struct Filter {
        std::string column;
        _IntfOper oper;
        int valueType;
        std::string bytes;
    };
    struct Command {
        std::string text;
        std::string user;
        std::string table;
        std::string destination;
        int dataRow;
    };
    std::vector<Predicate> columnChecks;   // ColumnIsException calls
    std::vector<Filter> filters;           // GetFilterInfo during the last TakeSample
    std::vector<std::string> subnodes;     // GetSubnode during the last TakeSample
    int history = -1;
    int interval = -1;
    int intervalMs = -1;
    int sampleType = -1;
    std::string situation;
    int takeSamples = 0;
    // Rows the request's result buffer had room for once the last TakeSample added its rows.
    int rowsAllocated = -1;
    std::vector<Command> commands;
};

class SampleTables {
public:
    struct Row {
        std::string subnode;
        std::string name;
        int value;
    };

    // Creates and registers both managers; returns the two registration results.
    static std::pair<unsigned long, unsigned long> Register();
    // Deletes both managers (their open requests close with them).
    static void Unregister();
    static TableManager* SampleManager();
    static TableManager* EventManager();

    // Rows that ZVS.SAMPLE's TakeSample offers, by subnode (a history request gets all).
    static void SetRows(std::vector<Row> rows);
    // Runs inside every TakeSample of ZVS.SAMPLE, before rows are added (given the request).
    static void SetTakeSampleHook(std::function<void()> hook);
    static void SetTakeSampleRequestHook(std::function<void(vuaxo& request)> hook);
    // Runs inside every PrintSelf of ZVS.SAMPLE, before it prints. Its print shows the
    // framework's, then each row of the result buffer on a line of its own.
    static void SetPrintSelfHook(std::function<void()> hook);

    // Pushes rows to every open request of ZVS.SAMPEVT the way an event table does; returns
    // the last failing Dispatch status or 0.
    static unsigned long Push(const std::vector<sampevt_data_t>& rows);
    // The same push on ZVS.SAMPLE, whose requests are pulled as well.
    static unsigned long PushSample(const std::vector<sample_data_t>& rows);
    static sample_data_t SampleRow(const std::string& subnode, const std::string& name,
                                   int value);
    static sampevt_data_t EventRow(const std::string& subnode, const std::string& text,
                                   int severity);

    // The command callback: records the command and answers 52, except "EMIT <text>", which
    // pushes one event row and answers 0, and "RAISE", which throws.
    static long Command(VuaxoAutomationCapsule* capsule);

    static SampleObservations Observed();
    static void ClearObservations();

    // Blank-padded copy of text into a field of width bytes.
    static void Fill(char* field, std::size_t width, const std::string& text);
};
