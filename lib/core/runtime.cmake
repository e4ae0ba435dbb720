# qelcore_runtime: events carried to the GUI thread, threads, one-shot timers,
# schedules, the program runner, files and data-file headers, the registry
# manager, languages, string contexts and files, the login store.
add_library(qelcore_runtime STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/threads.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/one_shot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/scheduler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/program_runner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/string_context.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/string_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/languages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/registry_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/file_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/file_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/login_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/data_file_headers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/process.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/report.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/runtime/spare_memory.cpp
)
target_include_directories(qelcore_runtime PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(qelcore_runtime PUBLIC qelcore_base qelcore_xml qel_mainloop qel_registry
                      Threads::Threads PRIVATE qel_os qel_desktop qel_files)
