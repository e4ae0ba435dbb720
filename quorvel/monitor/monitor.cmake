# Live values: the fast data client with its table definitions
# (quorvel_monitor_fastdata), its fuzz entry point and tests.

if(NOT (TARGET quorvel_collect AND TARGET quorvel_netmap_components))
  return()
endif()

add_library(quorvel_monitor_fastdata STATIC
  src/FastDataDefs.cpp
  src/FastData.cpp
)
target_include_directories(quorvel_monitor_fastdata PUBLIC include)
target_link_libraries(quorvel_monitor_fastdata PUBLIC quorvel_collect quorvel_netmap_components PRIVATE qel_codepage quorvel_client_locale qel_qeltypes)

add_library(quorvel_monitor_fastdata_fuzz STATIC fuzz/fast_data_fuzz.cpp)
target_include_directories(quorvel_monitor_fastdata_fuzz PUBLIC fuzz)
target_link_libraries(quorvel_monitor_fastdata_fuzz PUBLIC quorvel_monitor_fastdata)

if(TARGET mirexlib3 AND TARGET quorvel_netmap_components)
  qel_gtest(quorvel_monitor_fastdata_tests
    SOURCES
      tests/FastDataDefsTest.cpp
      tests/FastDataTest.cpp
    LIBS quorvel_monitor_fastdata quorvel_monitor_fastdata_fuzz quorvel_netmap_components qel_mainloop mirexlib3)
  if(TARGET quorvel_monitor_fastdata_tests)
    target_include_directories(quorvel_monitor_fastdata_tests PRIVATE ${PROJECT_SOURCE_DIR}/quorvel/netmap/tests)
    target_compile_definitions(quorvel_monitor_fastdata_tests PRIVATE
      QEL_FAST_DATA_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/tests/fast_data_corpus")
    add_dependencies(quorvel_monitor_fastdata_tests mirexlib3 mirex-server)
  endif()
endif()
