# Live values: the fast data client with its table definitions
# (quorvel_monitor_live) and its fuzz entry point.

add_library(quorvel_monitor_live STATIC
  src/FastDataDefs.cpp
  src/FastData.cpp
  src/ValueCells.cpp
  src/MonitorSelections.cpp
  src/MonitorRules.cpp
  src/MonitorController.cpp
  src/BoolDisplay.cpp
  src/StatusTable.cpp
  src/AddSelectionModel.cpp
)
target_include_directories(quorvel_monitor_live PUBLIC include)
target_link_libraries(quorvel_monitor_live PUBLIC quorvel_collect quorvel_netmap_components quorvel_frame_core PRIVATE qel_codepage quorvel_client_locale qel_qeltypes)

add_library(quorvel_monitor_live_fuzz STATIC fuzz/fast_data_fuzz.cpp)
target_include_directories(quorvel_monitor_live_fuzz PUBLIC fuzz)
target_link_libraries(quorvel_monitor_live_fuzz PUBLIC quorvel_monitor_live)
qel_fuzzer(quorvel_fast_data_fuzzer SOURCES fuzz/libfuzzer_fast_data.cpp
  LIBS quorvel_monitor_live_fuzz CORPUS quorvel/monitor/tests/fast_data_corpus)

# The wx views of the live values (quorvel_monitor_wx).
include(${CMAKE_CURRENT_SOURCE_DIR}/wx/monitor_wx.cmake)

# The decoders beside memcpy of their bytes.
qel_benchmark(quorvel_monitor_fastdata_bench
  SOURCES bench/fast_data_bench.cpp
  LIBS quorvel_monitor_live)
