# The server's logs (quorvel_logs): event logs, low-level logs, link
# warnings and faults, log files.

set(_qlg_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_logs STATIC ${_qlg_dir}/src/LogMonitor.cpp)
target_include_directories(quorvel_logs PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_logs PUBLIC quorvel_client_app PRIVATE qel_qeltypes qel_codepage)

# Fuzz entry point of the report readers, replayed by the tests; in
# a QEL_FUZZ tree also a libFuzzer target.
add_library(quorvel_logs_fuzz STATIC ${_qlg_dir}/fuzz/logs_fuzz.cpp)
target_include_directories(quorvel_logs_fuzz PUBLIC ${_qlg_dir}/fuzz)
target_link_libraries(quorvel_logs_fuzz PUBLIC quorvel_logs)
qel_fuzzer(quorvel_logs_reports_fuzzer SOURCES ${_qlg_dir}/fuzz/libfuzzer_logs_reports.cpp
  LIBS quorvel_logs_fuzz CORPUS quorvel/netmap/tests/logs_fuzz_corpus)

# The communication-failure window's model (quorvel_commfailed).
add_library(quorvel_commfailed STATIC ${_qlg_dir}/src/CommFailedForm.cpp)
target_include_directories(quorvel_commfailed PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_commfailed PUBLIC quorvel_logs quorvel_netmap_components quorvel_ipc
                      PRIVATE quorvel_client_locale qel_desktop)

# The USB driver list of the device-configuration library (quorvel_usbdrivers).
add_library(quorvel_usbdrivers STATIC ${_qlg_dir}/src/QelUSBDrivers.cpp)
target_include_directories(quorvel_usbdrivers PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_usbdrivers PUBLIC quorvel_client_app PRIVATE qel_registry qel_desktop pugixml)

# Fuzz entry point of Settings.txt and usb-drivers.xml; the tests replay
# tests/netmap_files_fuzz_corpus.
add_library(quorvel_netmap_files_fuzz STATIC ${_qlg_dir}/fuzz/netmap_files_fuzz.cpp)
target_include_directories(quorvel_netmap_files_fuzz PUBLIC ${_qlg_dir}/fuzz)
target_link_libraries(quorvel_netmap_files_fuzz PUBLIC quorvel_usbdrivers quorvel_settings)
qel_fuzzer(quorvel_netmap_files_fuzzer SOURCES ${_qlg_dir}/fuzz/libfuzzer_netmap_files.cpp
  LIBS quorvel_netmap_files_fuzz CORPUS quorvel/netmap/tests/netmap_files_fuzz_corpus)
