# Live values: the fast data client with its table definitions
# (quorvel_monitor_live), its fuzz entry point and tests.


add_library(quorvel_monitor_live STATIC
  src/FastDataDefs.cpp
  src/FastData.cpp
  src/ValueCells.cpp
  src/MonitorSelections.cpp
  src/MonitorRules.cpp
  src/MonitorController.cpp
  src/BoolDisplay.cpp
)
target_include_directories(quorvel_monitor_live PUBLIC include)
target_link_libraries(quorvel_monitor_live PUBLIC quorvel_collect quorvel_netmap_components quorvel_ui_core PRIVATE qel_codepage quorvel_client_locale qel_qeltypes)

add_library(quorvel_monitor_live_fuzz STATIC fuzz/fast_data_fuzz.cpp)
target_include_directories(quorvel_monitor_live_fuzz PUBLIC fuzz)
target_link_libraries(quorvel_monitor_live_fuzz PUBLIC quorvel_monitor_live)

qel_gtest(quorvel_monitor_tests
  SOURCES
    tests/FastDataDefsTest.cpp
    tests/FastDataTest.cpp
    tests/ValueCellsTest.cpp
    tests/MonitorSelectionsTest.cpp
    tests/MonitorRulesTest.cpp
    tests/MonitorControllerTest.cpp
    tests/BoolDisplayTest.cpp
  LIBS quorvel_monitor_live quorvel_monitor_live_fuzz quorvel_netmap_components qel_mainloop mirexlib3)
if(TARGET quorvel_monitor_tests)
  target_include_directories(quorvel_monitor_tests PRIVATE ${PROJECT_SOURCE_DIR}/quorvel/netmap/tests)
  target_compile_definitions(quorvel_monitor_tests PRIVATE
    QEL_FAST_DATA_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/tests/fast_data_corpus")
  add_dependencies(quorvel_monitor_tests mirexlib3 mirex-server)
endif()

# The wx views of the live values (quorvel_monitor_wx) and their tests under
# Xvfb; screenshots land in screenshots/ of the build tree.
add_library(quorvel_monitor_wx STATIC
  src/ValueCellsView.cpp
  src/ViewValueDialog.cpp
  src/MonitorForm.cpp
  src/InLocsSelectionForm.cpp
  src/AddSelectionForm.cpp
  src/BoolDisplayForm.cpp
)
target_include_directories(quorvel_monitor_wx PUBLIC include)
target_link_libraries(quorvel_monitor_wx PUBLIC quorvel_monitor_live quorvel_ui_wx)
qel_wx_target(quorvel_monitor_wx)

qel_gtest(quorvel_monitor_wx_tests
  SOURCES
    ${PROJECT_SOURCE_DIR}/quorvel/ui/wx/tests/WxTestMain.cpp
    tests/ValueCellsWindowTest.cpp
    tests/ViewValueWindowTest.cpp
    tests/MonitorWindowTest.cpp
    tests/AddSelectionWindowTest.cpp
    tests/BoolDisplayWindowTest.cpp
    tests/MonitorMainWindowTest.cpp
  LIBS quorvel_monitor_wx quorvel_main_wx quorvel_netmap_components qel_mainloop mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_monitor_wx_tests)
  target_include_directories(quorvel_monitor_wx_tests PRIVATE ${PROJECT_SOURCE_DIR}/quorvel/ui/wx/tests
    ${PROJECT_SOURCE_DIR}/quorvel/netmap/tests ${PROJECT_SOURCE_DIR}/quorvel/ui/tests)
  add_dependencies(quorvel_monitor_wx_tests mirexlib3 mirex-server)
  target_compile_definitions(quorvel_monitor_wx_tests PRIVATE
    QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

# The decoders beside memcpy of their bytes.
qel_benchmark(quorvel_monitor_fastdata_bench
  SOURCES bench/fast_data_bench.cpp
  LIBS quorvel_monitor_live)

# The main window docks the Monitor tab's form.
target_link_libraries(quorvel_main_wx PUBLIC quorvel_monitor_wx)
