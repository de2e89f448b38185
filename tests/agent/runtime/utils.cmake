# Key/value sets, masks, the quoted-string parser, files and properties files, pipes and
# child processes, and the thread manager. Once-per-process settings get executables of
# their own. RefusedCalls.cpp gives the utilities' program a fork and a pthread_create of its
# own, and a poll, to refuse a child, a thread or a poll on demand.
set(ZEV_UTILS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/utils)

zev_test(zev_utils_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVUtilsTextTest.cpp
          ${ZEV_UTILS_TEST_DIR}/ZEVUtilsFileTest.cpp
          ${ZEV_UTILS_TEST_DIR}/ZEVUtilsCommandTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/RefusedCalls.cpp
  DEPS zev_runtime)
if(TARGET zev_utils_test)
  # The child program the system-command tests start.
  add_executable(zev_utils_child ${ZEV_UTILS_TEST_DIR}/ZEVUtilsChild.cpp)
  target_compile_options(zev_utils_child PRIVATE ${ZEV_WARNINGS})
  add_dependencies(zev_utils_test zev_utils_child)
  target_compile_definitions(zev_utils_test PRIVATE
    ZEV_UTILS_FIXTURES="${ZEV_UTILS_TEST_DIR}/fixtures"
    ZEV_UTILS_CHILD_DIR="$<TARGET_FILE_DIR:zev_utils_child>"
    ZEV_UTILS_CHILD_NAME="$<TARGET_FILE_NAME:zev_utils_child>")
endif()

# The leftover reader, made once per process, under the descriptor limits its tests set; with a
# pthread_create of its own to refuse its thread.
zev_test(zev_leftover_output_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVLeftoverOutputTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/RefusedCalls.cpp
  DEPS zev_runtime)

# Scripts watched from many threads, and the shut-down's end of the watching.
zev_test(zev_system_command_race_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVSystemCommandRaceTest.cpp
  DEPS zev_runtime
  LABELS tsan)

zev_test(zev_utils_thread_manager_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVThreadManagerTest.cpp
  DEPS zev_runtime
  LABELS tsan)

# The default maximum is decided once per process: one executable per setting.
zev_test(zev_utils_tm_default_unset_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVThreadManagerDefaultTest.cpp
  DEPS zev_runtime
  ENV ZEV_TEST_EXPECTED_MAX=20)
zev_test(zev_utils_tm_default_zero_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVThreadManagerDefaultTest.cpp
  DEPS zev_runtime
  ENV ZEV_MAX_TM_THREADS=0 ZEV_TEST_EXPECTED_MAX=20)
zev_test(zev_utils_tm_default_five_test
  SOURCES ${ZEV_UTILS_TEST_DIR}/ZEVThreadManagerDefaultTest.cpp
  DEPS zev_runtime
  ENV ZEV_MAX_TM_THREADS=5 ZEV_TEST_EXPECTED_MAX=5)
