# The server computer's device options, the modem database, the UDP search
# and the Trellan tool: units of quorvel_netmap_components, their windows in
# quorvel_netmap_wx, with tests against the stand-in.

set(_qd_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(quorvel_netmap_components PRIVATE
  ${_qd_dir}/src/QelDeviceOptions.cpp
)
target_link_libraries(quorvel_netmap_components PUBLIC qel_devnotify)

qel_gtest(quorvel_discovery_tests
  SOURCES
    ${_qd_dir}/tests/QelDeviceOptionsTest.cpp
  LIBS quorvel_netmap_components qel_mainloop mirexlib3)
if(TARGET quorvel_discovery_tests)
  add_dependencies(quorvel_discovery_tests mirexlib3 mirex-server)
endif()

# The modem database, the UDP search and the Trellan tool (quorvel_discovery).
# TQelTimer comes from quorvel_ui_core, defined later in quorvel/ui.
add_library(quorvel_discovery STATIC
  ${_qd_dir}/src/ModemSettings.cpp
  ${_qd_dir}/src/QelUDP.cpp
  ${_qd_dir}/src/TrellanTool.cpp
)
target_include_directories(quorvel_discovery PUBLIC ${_qd_dir}/include)
target_link_libraries(quorvel_discovery PUBLIC quorvel_netmap_components quorvel_ui_core PRIVATE qel_codepage)
# Fuzz entry point of the readers, replayed by the tests; under clang also
# a libFuzzer target.
add_library(quorvel_discovery_fuzz STATIC ${_qd_dir}/fuzz/discovery_fuzz.cpp)
target_include_directories(quorvel_discovery_fuzz PUBLIC ${_qd_dir}/fuzz)
target_link_libraries(quorvel_discovery_fuzz PUBLIC quorvel_discovery)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_discovery_fuzzer ${_qd_dir}/fuzz/libfuzzer_discovery.cpp)
  target_compile_options(quorvel_discovery_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_discovery_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_discovery_fuzzer PRIVATE quorvel_discovery_fuzz)
endif()
qel_gtest(quorvel_discovery_client_tests
  SOURCES
    ${_qd_dir}/tests/ModemSettingsTest.cpp
    ${_qd_dir}/tests/QelUDPTest.cpp
    ${_qd_dir}/tests/TrellanToolTest.cpp
  LIBS quorvel_discovery quorvel_discovery_fuzz qel_mainloop mirexlib3)
if(TARGET quorvel_discovery_client_tests)
  add_dependencies(quorvel_discovery_client_tests mirexlib3 mirex-server)
endif()

# The windows, in quorvel_netmap_wx (the form base comes from quorvel_ui_wx,
# defined later in quorvel/ui), and their tests under Xvfb.
target_sources(quorvel_netmap_wx PRIVATE
  ${_qd_dir}/wx/src/ModemDataBase.cpp
  ${_qd_dir}/wx/src/UDPSearchDialogForm.cpp
  ${_qd_dir}/wx/src/TrellanFound.cpp
)
target_link_libraries(quorvel_netmap_wx PUBLIC quorvel_discovery quorvel_ui_wx)
qel_gtest(quorvel_discovery_wx_tests
  SOURCES
    ${CMAKE_SOURCE_DIR}/quorvel/ui/wx/tests/WxTestMain.cpp
    ${_qd_dir}/wx/tests/ModemDataBaseWindowTest.cpp
    ${_qd_dir}/wx/tests/UDPSearchWindowTest.cpp
    ${_qd_dir}/wx/tests/TrellanFoundWindowTest.cpp
  LIBS quorvel_netmap_wx mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_discovery_wx_tests)
  target_include_directories(quorvel_discovery_wx_tests PRIVATE
    ${CMAKE_SOURCE_DIR}/quorvel/ui/wx/tests ${_qd_dir}/tests)
  target_compile_definitions(quorvel_discovery_wx_tests PRIVATE
    QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(quorvel_discovery_wx_tests mirexlib3)
endif()
