# The product-event collector, its samples and the event queue behind it.
set(ZEV_EVENTS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/events)

zev_test(zev_product_event_test
  SOURCES ${ZEV_EVENTS_TEST_DIR}/ZEVProductEventTest.cpp ${ZEV_EVENTS_TEST_DIR}/ZEVEventQueueTest.cpp
  DEPS zev_runtime
  LABELS tsan
  ENV TZ=UTC)
