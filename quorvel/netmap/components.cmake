# The network-map component and the device-settings component: server
# clients over the map model and the settings (target
# quorvel_netmap_components).

set(_qnc_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_netmap_components STATIC
  ${_qnc_dir}/src/QelNetworkMapComponent.cpp
  ${_qnc_dir}/src/QelDeviceSettings.cpp
  ${_qnc_dir}/src/QelDeviceSettingsEdits.cpp
  ${_qnc_dir}/src/QelDeviceSettingsChecks.cpp
  ${_qnc_dir}/src/NetMapManipulator.cpp
  ${_qnc_dir}/src/NetMapSummary.cpp
  ${_qnc_dir}/src/StationTools.cpp
)
target_include_directories(quorvel_netmap_components PUBLIC ${_qnc_dir}/include)
target_link_libraries(quorvel_netmap_components PUBLIC quorvel_netmap quorvel_settings quorvel_client_app)

# Fuzz entry point of the report readers, replayed by the tests; in
# a QEL_FUZZ tree also a libFuzzer target.
add_library(quorvel_netmap_fuzz STATIC ${_qnc_dir}/fuzz/netmap_fuzz.cpp)
target_include_directories(quorvel_netmap_fuzz PUBLIC ${_qnc_dir}/fuzz)
target_link_libraries(quorvel_netmap_fuzz PUBLIC quorvel_netmap_components qel_mainloop)
qel_fuzzer(quorvel_netmap_reports_fuzzer SOURCES ${_qnc_dir}/fuzz/libfuzzer_netmap_reports.cpp
  LIBS quorvel_netmap_fuzz CORPUS quorvel/netmap/tests/fuzz_corpus)

qel_benchmark(quorvel_netmap_components_bench
  SOURCES ${_qnc_dir}/bench/DeviceSettingsBench.cpp ${_qnc_dir}/bench/NetworkMapBench.cpp
  LIBS quorvel_netmap_components)
if(TARGET quorvel_netmap_components_bench)
  add_dependencies(quorvel_netmap_components_bench mirexlib3)
endif()

# The server-settings component (quorvel_server_settings).
add_library(quorvel_server_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/src/ServerSettings.cpp)
target_include_directories(quorvel_server_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_server_settings PUBLIC quorvel_client_app PRIVATE qel_codepage)
# The duplicate checks of the device settings read the global-router flag.
target_link_libraries(quorvel_netmap_components PUBLIC quorvel_server_settings qel_files qel_qeltypes qel_codepage)
target_link_libraries(quorvel_netmap_components PUBLIC quorvel_client_locale)
# Fuzz entry point of the server-settings readers; in a QEL_FUZZ tree also a
# libFuzzer target.
add_library(quorvel_server_settings_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/server_settings_fuzz.cpp)
target_include_directories(quorvel_server_settings_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_server_settings_fuzz PUBLIC quorvel_server_settings)
qel_fuzzer(quorvel_server_settings_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_server_settings.cpp
  LIBS quorvel_server_settings_fuzz CORPUS quorvel/netmap/tests/fuzz_corpus_server_settings)

# The wxRichTextCtrl view of the connection summary (quorvel_netmap_wx).
add_library(quorvel_netmap_wx STATIC ${CMAKE_CURRENT_LIST_DIR}/wx/src/RichTextSummary.cpp)
target_include_directories(quorvel_netmap_wx PUBLIC ${CMAKE_CURRENT_LIST_DIR}/wx/include)
target_link_libraries(quorvel_netmap_wx PUBLIC quorvel_netmap_components qel_mainloop_wx ${QEL_WX_RICHTEXT_LIBRARY})
qel_wx_target(quorvel_netmap_wx)

# The fuzz entry point of the station tools (in quorvel_netmap_components).
add_library(quorvel_station_tools_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/station_tools_fuzz.cpp)
target_include_directories(quorvel_station_tools_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_station_tools_fuzz PUBLIC quorvel_netmap_components qel_mainloop)
qel_fuzzer(quorvel_station_tools_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_station_tools.cpp
  LIBS quorvel_station_tools_fuzz CORPUS quorvel/netmap/tests/station_tools_fuzz_corpus)
