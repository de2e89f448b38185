# The portable hex dump, comparison and error text, compiled straight into the test so that
# it needs nothing else of the runtime library.
zev_test(zev_portable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEVPortableTest.cpp ${ZEV_ROOT}/agent/runtime/ZEVPortable.cpp)

# The dump of the longest length formats 2^27 lines: optimised, so that it takes seconds and
# not minutes under the sanitizers.
zev_test(zev_portable_long_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEVPortableLongDumpTest.cpp ${ZEV_ROOT}/agent/runtime/ZEVPortable.cpp
  TIMEOUT 1200)
if(TARGET zev_portable_long_test)
  target_compile_options(zev_portable_long_test PRIVATE -O2)
endif()
