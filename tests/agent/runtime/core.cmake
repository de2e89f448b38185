# The runtime core: return codes, environment and recovery, exceptions, memory, threads,
# thread table, time and utilities. Once-per-process settings get executables of their own.
set(ZEV_CORE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/core)

zev_test(zev_core_test
  SOURCES ${ZEV_CORE_TEST_DIR}/CoreValuesTest.cpp ${ZEV_CORE_TEST_DIR}/CoreRecoveryTest.cpp
  DEPS zev_runtime)

zev_test(zev_core_threads_test
  SOURCES ${ZEV_CORE_TEST_DIR}/CoreThreadsTest.cpp
  DEPS zev_runtime
  LABELS tsan)

# Local time with daylight saving, fixed for the whole process.
zev_test(zev_core_time_test
  SOURCES ${ZEV_CORE_TEST_DIR}/CoreTimeTest.cpp
  DEPS zev_runtime
  ENV TZ=EST5EDT,M3.2.0,M11.1.0)

# Heap tracing is decided at the first allocation of the process.
zev_test(zev_core_heapdebug_test
  SOURCES ${ZEV_CORE_TEST_DIR}/CoreHeapDebugTest.cpp
  DEPS zev_runtime
  ENV ZEV_HEAP_DEBUG=yes)

# Many threads race the first allocation of a process with heap tracing asked for.
zev_test(zev_core_heapdecision_test
  SOURCES ${ZEV_CORE_TEST_DIR}/CoreHeapDecisionTest.cpp
  DEPS zev_runtime
  LABELS tsan
  ENV ZEV_HEAP_DEBUG=yes)
