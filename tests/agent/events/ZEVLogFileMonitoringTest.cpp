// The start-up wiring: the log-file collector's creator is registered with the task table,
// and without an agent the collector waits the default interval and the log files read no
// date format and no version (so the version-5 severities apply).
#include "agent/runtime/ZEVAgentTasks.h"
#include "agent/events/ZEVLogEventSample.h"
#include "agent/events/ZEVLogFileAgentLink.h"
#include "agent/events/ZEVLogFileCollector.h"
#include "agent/events/ZEVLogFileMonitoring.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ZEVLogFileMonitoringTest, RegistersTheCollectorAndTheAgentSeams) {
    ZEVAgentTasks::reset();
    EXPECT_EQ(0, ZEVAgentTasks::isRegistered(ZEVAgentTasks::LogFileCollector));
    ZEVLogFileMonitoring::registerMonitoring();
    EXPECT_EQ(1, ZEVAgentTasks::isRegistered(ZEVAgentTasks::LogFileCollector));
    std::unique_ptr<ZEVAsynchronousTask> task(ZEVAgentTasks::create(ZEVAgentTasks::LogFileCollector));
    ASSERT_NE(nullptr, dynamic_cast<ZEVLogFileCollector*>(task.get()));
    EXPECT_EQ(60, static_cast<ZEVLogFileCollector*>(task.get())->getWait());
    EXPECT_TRUE(ZEVLogFileAgentLink::getLogScanDateFormat().isNull());
    EXPECT_TRUE(ZEVLogFileAgentLink::getWASVersion().isNull());
    ZEVLogEventSample sample;
    sample.setSeverity("E");
    EXPECT_EQ(22, sample.getSeverity());
    ZEVAgentTasks::reset();
    ZEVLogFileAgentLink::setDateFormatSource(nullptr);
    ZEVLogFileAgentLink::setVersionSource(nullptr);
}

}  // namespace
