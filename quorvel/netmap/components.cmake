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

# Fuzz entry point of the report readers, replayed by the tests; under
# clang also a libFuzzer target.
add_library(quorvel_netmap_fuzz STATIC ${_qnc_dir}/fuzz/netmap_fuzz.cpp)
target_include_directories(quorvel_netmap_fuzz PUBLIC ${_qnc_dir}/fuzz)
target_link_libraries(quorvel_netmap_fuzz PUBLIC quorvel_netmap_components qel_mainloop)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_netmap_reports_fuzzer ${_qnc_dir}/fuzz/libfuzzer_netmap_reports.cpp)
  target_compile_options(quorvel_netmap_reports_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_netmap_reports_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_netmap_reports_fuzzer PRIVATE quorvel_netmap_fuzz)
endif()

qel_benchmark(quorvel_netmap_components_bench
  SOURCES ${_qnc_dir}/bench/DeviceSettingsBench.cpp
  LIBS quorvel_netmap_components)
if(TARGET quorvel_netmap_components_bench)
  add_dependencies(quorvel_netmap_components_bench mirexlib3)
endif()

qel_gtest(quorvel_netmap_components_tests
  SOURCES
    ${_qnc_dir}/tests/QelNetworkMapComponentTest.cpp
    ${_qnc_dir}/tests/QelDeviceSettingsTest.cpp
    ${_qnc_dir}/tests/QelNetmapFuzzReplayTest.cpp
  LIBS quorvel_netmap_components quorvel_netmap_fuzz qel_mainloop mirexlib3)
if(TARGET quorvel_netmap_components_tests)
  add_dependencies(quorvel_netmap_components_tests mirexlib3 mirex-server)
endif()

# The server-settings component (quorvel_server_settings) and its tests.
add_library(quorvel_server_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/src/ServerSettings.cpp)
target_include_directories(quorvel_server_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_server_settings PUBLIC quorvel_client_app PRIVATE qel_codepage)
# The duplicate checks of the device settings read the global-router flag.
target_link_libraries(quorvel_netmap_components PUBLIC quorvel_server_settings qel_files qel_qeltypes qel_codepage)
target_link_libraries(quorvel_netmap_components PUBLIC quorvel_client_locale)
# Fuzz entry point of the server-settings readers; under clang also a
# libFuzzer target.
add_library(quorvel_server_settings_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/server_settings_fuzz.cpp)
target_include_directories(quorvel_server_settings_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_server_settings_fuzz PUBLIC quorvel_server_settings)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_server_settings_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_server_settings.cpp)
  target_compile_options(quorvel_server_settings_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_server_settings_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_server_settings_fuzzer PRIVATE quorvel_server_settings_fuzz)
endif()
qel_gtest(quorvel_server_settings_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ServerSettingsTest.cpp
  LIBS quorvel_server_settings quorvel_server_settings_fuzz quorvel_netmap_components qel_mainloop mirexlib3)
qel_gtest(quorvel_setting_edits_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/DeviceSettingsEditsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/DeviceSettingsChecksTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/NetMapManipulatorTest.cpp
  LIBS quorvel_netmap_components qel_mainloop mirexlib3)
foreach(_t quorvel_server_settings_tests quorvel_setting_edits_tests)
  if(TARGET ${_t})
    add_dependencies(${_t} mirexlib3 mirex-server)
  endif()
endforeach()

# The wxRichTextCtrl view of the connection summary (quorvel_netmap_wx) and
# its test under Xvfb, which reuses the window-test main of quorvel/ui/wx.
add_library(quorvel_netmap_wx STATIC ${CMAKE_CURRENT_LIST_DIR}/wx/src/RichTextSummary.cpp)
target_include_directories(quorvel_netmap_wx PUBLIC ${CMAKE_CURRENT_LIST_DIR}/wx/include)
target_link_libraries(quorvel_netmap_wx PUBLIC quorvel_netmap_components qel_mainloop_wx ${QEL_WX_RICHTEXT_LIBRARY})
qel_wx_target(quorvel_netmap_wx)
qel_gtest(quorvel_netmap_wx_tests
  SOURCES
    ${CMAKE_SOURCE_DIR}/quorvel/ui/wx/tests/WxTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wx/tests/RichTextSummaryWindowTest.cpp
  LIBS quorvel_netmap_wx
  GUI TIMEOUT 120)
if(TARGET quorvel_netmap_wx_tests)
  target_include_directories(quorvel_netmap_wx_tests PRIVATE ${CMAKE_SOURCE_DIR}/quorvel/ui/wx/tests)
  target_compile_definitions(quorvel_netmap_wx_tests PRIVATE QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

# The connection-path manipulator's tasks against the stand-in.
qel_gtest(quorvel_netmap_manipulator_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/NetMapManipulatorEditTest.cpp
  LIBS quorvel_netmap_components qel_mainloop mirexlib3)
if(TARGET quorvel_netmap_manipulator_tests)
  add_dependencies(quorvel_netmap_manipulator_tests mirexlib3 mirex-server)
endif()

# The station tools (in quorvel_netmap_components), their fuzz entry point
# and tests against the stand-in.
add_library(quorvel_station_tools_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/station_tools_fuzz.cpp)
target_include_directories(quorvel_station_tools_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_station_tools_fuzz PUBLIC quorvel_netmap_components qel_mainloop)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_station_tools_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_station_tools.cpp)
  target_compile_options(quorvel_station_tools_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_station_tools_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_station_tools_fuzzer PRIVATE quorvel_station_tools_fuzz)
endif()
qel_gtest(quorvel_station_tools_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/StationToolsTest.cpp
  LIBS quorvel_netmap_components quorvel_station_tools_fuzz qel_mainloop mirexlib3)
if(TARGET quorvel_station_tools_tests)
  add_dependencies(quorvel_station_tools_tests mirexlib3 mirex-server)
endif()
