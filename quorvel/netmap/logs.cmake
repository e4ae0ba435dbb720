# The server's logs (quorvel_logs): event logs, low-level logs, link
# warnings and faults, log files.

set(_qlg_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_logs STATIC ${_qlg_dir}/src/LogMonitor.cpp)
target_include_directories(quorvel_logs PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_logs PUBLIC quorvel_client_app PRIVATE qel_qeltypes qel_codepage)

# Fuzz entry point of the report readers, replayed by the tests; under
# clang also a libFuzzer target.
add_library(quorvel_logs_fuzz STATIC ${_qlg_dir}/fuzz/logs_fuzz.cpp)
target_include_directories(quorvel_logs_fuzz PUBLIC ${_qlg_dir}/fuzz)
target_link_libraries(quorvel_logs_fuzz PUBLIC quorvel_logs)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_logs_reports_fuzzer ${_qlg_dir}/fuzz/libfuzzer_logs_reports.cpp)
  target_compile_options(quorvel_logs_reports_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_logs_reports_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_logs_reports_fuzzer PRIVATE quorvel_logs_fuzz)
endif()

# The communication-failure window's model (quorvel_commfailed).
add_library(quorvel_commfailed STATIC ${_qlg_dir}/src/CommFailedForm.cpp)
target_include_directories(quorvel_commfailed PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_commfailed PUBLIC quorvel_logs quorvel_netmap_components quorvel_ipc
                      PRIVATE quorvel_client_locale qel_desktop)

# The USB driver list of the device-configuration library (quorvel_usbdrivers).
add_library(quorvel_usbdrivers STATIC ${_qlg_dir}/src/QelUSBDrivers.cpp)
target_include_directories(quorvel_usbdrivers PUBLIC ${_qlg_dir}/include)
target_link_libraries(quorvel_usbdrivers PUBLIC quorvel_client_app PRIVATE qel_registry qel_desktop pugixml)
