// The PMI monitor filing into a server while table requests read its samples and on-demand
// collections file into it, the server destroyed while its monitor collects, and the module
// levels the collector files after a SETIL read meanwhile: run under ThreadSanitizer.
#include "AppServerTestKit.h"
#include "FakePMICollector.h"

#include "agent/anchors/ZEVAppServerAnchor.h"
#include "agent/anchors/ZEVContainerAnchor.h"
#include "agent/pmi/EPMSetInstrumentationLevelRequest.h"
#include "agent/samples/pmi/ZEVPMISamples.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Server = ZEVApplicationServerBase;
using Request = ZEVEPMDataCollector::EPMCollectionRequest;

std::atomic<int> collections{0};
std::atomic<int> slowCollections{0};

unsigned serve(Request& request) {
    if (request.getType() == Request::EPMAllPMIData) {
        ++collections;
        // Some collections take a while, so a destruction meets one in progress.
        if (slowCollections.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        request.insert(ZEVSample::buildFromSampleString(1, "freeMemory=61234\ntotalMemory=262144\n"));
    }
    for (const char* name : {"c1", "c2"}) {
        std::string container = std::string("cont_name=") + name + "\ninstantiates=60\nsummary=0\n";
        request.insert(ZEVSample::buildFromSampleString(2, container.c_str()));
        std::string transaction = std::string("cont_name=") + name + "\nglobalTransBegun=100\nsummary=0\n";
        request.insert(ZEVSample::buildFromSampleString(3, transaction.c_str()));
    }
    return 0;
}

void installServing() { FakePMICollector::install("6.1.0.0", &serve); }

unsigned readRow(ZEVSampleCallbackParms*, const void* sample, const ZEVApplicationServerBase*) {
    return static_cast<const ZEVSample*>(sample)->getNumericData(78) > 0 ? 1u : 0u;
}

TEST_F(AppServerAgent, MonitorFilingTableReturnsAndDestructionRaceNot) {
    ZEVPMISamples::registerClasses();
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"1\" CollectHistorical=\"PMI\"/>\n", "", "",
               &installServing);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        collections = 0;
        slowCollections = round;
        std::unique_ptr<ProbeServer> server = makeProbe("server1", Server::Running);
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        readers.emplace_back([&] {
            const ZEVAppServerAnchor own("server1");
            const ZEVContainerAnchor containers("", -1);
            while (!stop) {
                server->returnSamples(&readRow, nullptr, &own, ZEVResourceAnchor::NormalSample);
                server->returnSamples(&readRow, nullptr, &own, ZEVResourceAnchor::HistoricalSample);
                server->returnSamples(&readRow, nullptr, &containers, ZEVResourceAnchor::NormalSample);
            }
        });
        readers.emplace_back([&] {
            const ZEVContainerAnchor c1("c1", 0);
            while (!stop) {
                server->takeSampleFromEPM(&c1);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (collections.load() < 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(collections.load(), 3);
        stop = true;
        for (std::thread& reader : readers) reader.join();
        // The monitor may be in the middle of a collection: the destructor waits for it.
        server.reset();
    }
}

// After each SETIL the collector files the server's module levels on its own thread, as the
// 5.x client reports them: all cleared, then one per module.
std::atomic<ZEVApplicationServerBase*> levelsOf{nullptr};

unsigned serveLevels(Request& request) {
    auto* setil = dynamic_cast<ZEVEPMDataCollector::EPMSetInstrumentationLevelRequest*>(&request);
    ZEVApplicationServerBase* server = levelsOf.load();
    if (!setil || !server) return 0;
    server->clearModuleInstrumentationLevel();
    for (const char* module : {"beanModule", "webAppModule", "jvmRuntimeModule"})
        server->setModuleInstrumentationLevel(module, setil->getLevel());
    return 0;
}

TEST_F(AppServerAgent, LevelsFiledAfterSetILWhileRequestsReadThem) {
    startAgent("<MonitorAppServer Name=\"server1\" StatisticInterval=\"0\"/>\n", "", "",
               [] { FakePMICollector::install("6.1.0.0", &serveLevels); });
    std::unique_ptr<ProbeServer> server = makeProbe("server1", Server::Running);
    levelsOf = server.get();
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> strange{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                // Bean, EJB, web application, servlet and JVM rows name their module's level.
                for (int type : {2, 5, 8, 9, 1}) {
                    const char* name = server->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(type));
                    if (std::strcmp(name, "Low") != 0 && std::strcmp(name, "High") != 0 &&
                        std::strcmp(name, "Unknown") != 0)
                        ++strange;
                    ++reads;
                }
            }
        });
    const RWCString words[] = {"c1", "b1", "m1"};
    for (int round = 0; round < 200; ++round)
        EXPECT_EQ(server->setInstrumentationLevel(round % 2 ? 7 : 1, 8, words), 0u) << round;
    stop = true;
    for (std::thread& reader : readers) reader.join();
    levelsOf = nullptr;
    EXPECT_EQ(strange.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_STREQ(server->getModuleInstrumentationLevel(static_cast<ZEVSample::_SampleType>(5)), "High");
}

}  // namespace
