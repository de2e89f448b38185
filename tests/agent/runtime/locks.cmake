# Named locks, held-lock tables, background tasks, the component trace and the numbered-
# message log. The lock and task tests also run under ThreadSanitizer.
set(ZEV_LOCKS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/locks)

zev_test(zev_lock_test
  SOURCES ${ZEV_LOCKS_TEST_DIR}/ZEVLockTest.cpp
  DEPS zev_runtime
  LABELS tsan)

zev_test(zev_lock_stress_test
  SOURCES ${ZEV_LOCKS_TEST_DIR}/ZEVLockStressTest.cpp
  DEPS zev_runtime
  LABELS tsan)

zev_test(zev_task_test
  SOURCES ${ZEV_LOCKS_TEST_DIR}/ZEVAsynchronousTaskTest.cpp
  DEPS zev_runtime
  LABELS tsan)

zev_test(zev_component_trace_test
  SOURCES ${ZEV_LOCKS_TEST_DIR}/ZEVComponentTraceTest.cpp
  DEPS zev_runtime)

zev_test(zev_message_log_test
  SOURCES ${ZEV_LOCKS_TEST_DIR}/ZEVMessageLogTest.cpp
  DEPS zev_runtime
  ENV ZEV_MESSAGES_DIR=${ZEV_MESSAGES_DIR})
