// A collector whose Java-facing slots are recorded instead of calling Java, on a clock the
// test drives: each sleep of the loop either advances the clock by the time asked (while
// the test allows advances) or waits for a real wake-up (a submission or shut-down). With
// realTime set before the thread starts, the loop keeps the collector's own clock and sleeps
// instead (its entries then all read "@0").
#pragma once

#include "agent/pmi/EPMCollectionRequest.h"
#include "agent/pmi/ZEVEPM50DataCollector.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class LoopCollector : public ZEVEPM50DataCollector {
public:
    static constexpr unsigned long Start = 1000000;

    LoopCollector();
    ~LoopCollector() override;

    // One entry per call: "<slot>@<seconds since Start>", or "wait <seconds>".
    std::vector<std::string> journal();
    // Waits (at most 30 s, a hang guard) until the journal holds `entry` `times` times.
    bool waitForEntry(const std::string& entry, int times = 1);
    int countOf(const std::string& entry);

    // Lets the loop's sleeps advance the clock this many more times.
    void allowAdvances(int n);
    bool realTime = false;
    // Code of createJavaVM; codes of the next client creations (then 0); code of the next n
    // calls of a periodic job's slot ("discover", "ping", "refresh") or of "setDelimiter", then 0.
    int createJavaVMResult = 0;
    void failClientCreations(int n);
    void failCalls(const std::string& slot, int n, unsigned code);
    // The seconds (since Start) of every call of the slot, in order.
    std::vector<unsigned long> callTimes(const std::string& slot);
    // Runs inside process() before the request is completed with 0.
    std::function<void(EPMCollectionRequest*)> onProcess;

    bool stopping() const { return shutdownFlag.load() != 0; }
    bool running();
    // The loop may be making the next client meanwhile.
    int debugFlagAtLastCreation() {
        std::lock_guard<std::mutex> hold(mutex);
        return debugAtCreation;
    }

    unsigned createJavaVM() override { note("createJavaVM"); return createJavaVMResult; }
    unsigned destroyJavaVM() override { note("destroyJavaVM"); return 0; }
    unsigned startAsyncProcessHandler() override { note("startAsyncProcessHandler"); return 0; }
    unsigned createCollectorObject() override;
    // Fails (raises its code into the loop's frame) as failCalls("setDelimiter", ...) says.
    void setDelimiter(char) override;
    unsigned enumerateApplicationServers() override { return periodicCall("discover"); }
    unsigned pingApplicationServers(const char*) override { return periodicCall("ping"); }
    unsigned refreshNameCache(const char*) override { return periodicCall("refresh"); }
    unsigned getPMIInstrumentationLevels(const char*) override { note("levels"); return 0; }
    unsigned determineAdminServerStatus() override { note("adminStatus"); return 0; }
    void handleFatalEPMException() override { note("handleFatal"); }
    unsigned process(EPMCollectionRequest* request, _ShouldMarkRequestComplete mark) override;

protected:
    unsigned long currentSeconds() override;
    int waitForWork(long seconds) override;

private:
    void note(const std::string& slot);
    unsigned periodicCall(const std::string& slot);
    struct Failing {
        int left = 0;
        unsigned code = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> entries;
    unsigned long now = Start;
    int advances = 0;
    int clientFailures = 0;
    std::map<std::string, Failing> failing;
    int debugAtCreation = -1;
};
