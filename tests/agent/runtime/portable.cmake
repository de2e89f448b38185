# The portable hex dump, comparison and error text, compiled straight into the test so that
# it needs nothing else of the runtime library.
zev_test(zev_portable_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ZEVPortableTest.cpp ${ZEV_ROOT}/agent/runtime/ZEVPortable.cpp)
