# qelcore_runtime: events carried to the GUI thread, threads, one-shot timers,
# schedules, the program runner, files and data-file headers, the registry
# manager, languages, string contexts and files, the login store.
add_library(qelcore_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/one_shot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/report.cpp
)
target_include_directories(qelcore_runtime PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(qelcore_runtime PUBLIC qelcore_base qelcore_xml qel_mainloop Threads::Threads)

# Events, threads and timers: kept apart so that they can be built alone
# under ThreadSanitizer.
qel_gtest(qelcore_events_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/runtime/events_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/runtime/one_shot_test.cpp
  LIBS qelcore_runtime)
