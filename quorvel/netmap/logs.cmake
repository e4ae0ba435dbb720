# The server's logs (quorvel_logs): event logs, low-level logs, link
# warnings and faults, log files.

if(TARGET quorvel_client_app AND TARGET qel_qeltypes)
  set(_qlg_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(quorvel_logs STATIC ${_qlg_dir}/src/LogMonitor.cpp)
  target_include_directories(quorvel_logs PUBLIC ${_qlg_dir}/include)
  target_link_libraries(quorvel_logs PUBLIC quorvel_client_app PRIVATE qel_qeltypes qel_codepage)

  if(TARGET mirexlib3)
    qel_gtest(quorvel_logs_tests
      SOURCES ${_qlg_dir}/tests/LogMonitorTest.cpp
      LIBS quorvel_logs quorvel_netmap_components qel_mainloop mirexlib3)
    if(TARGET quorvel_logs_tests)
      add_dependencies(quorvel_logs_tests mirexlib3)
    endif()
  endif()
endif()
