# The file control window (target quorvel_collect_wx) over the file manager
# and the operations of quorvel_collect, and its test under Xvfb. Included
# from quorvel/CMakeLists.txt once quorvel/ui has made quorvel_ui_wx.

set(_qcw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_collect_wx STATIC ${_qcw_dir}/src/FileControlForm.cpp ${_qcw_dir}/src/FillInfoForm.cpp
  ${_qcw_dir}/src/TableFillForm.cpp ${_qcw_dir}/src/RemoteFileForm.cpp)
target_include_directories(quorvel_collect_wx PUBLIC ${_qcw_dir}/include)
target_link_libraries(quorvel_collect_wx PUBLIC quorvel_ui_wx quorvel_collect qel_chart_wx quorvel_netmap_components
  quorvel_server_settings)
target_sources(quorvel_collect_wx PRIVATE ${_qcw_dir}/src/StationStatusForm.cpp ${_qcw_dir}/src/StatusTableForm.cpp)
target_link_libraries(quorvel_collect_wx PUBLIC quorvel_station_status quorvel_monitor_wx)
qel_wx_target(quorvel_collect_wx)
# The main window's File Control command opens it.
target_link_libraries(quorvel_main_wx PUBLIC quorvel_collect_wx)

set(_qcw_ui ${_qcw_dir}/../../ui/wx/tests)
qel_gtest(quorvel_collect_wx_tests
  SOURCES
    ${_qcw_ui}/WxTestMain.cpp
    ${_qcw_dir}/tests/FileControlWindowTest.cpp
    ${_qcw_dir}/tests/FillInfoWindowTest.cpp
    ${_qcw_dir}/tests/StationStatusWindowTest.cpp
    ${_qcw_dir}/tests/TableFillWindowTest.cpp
    ${_qcw_dir}/tests/RemoteFileWindowTest.cpp
  LIBS quorvel_collect_wx quorvel_netmap_components mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_collect_wx_tests)
  target_include_directories(quorvel_collect_wx_tests PRIVATE ${_qcw_dir}/../../netmap/tests ${_qcw_ui})
  target_compile_definitions(quorvel_collect_wx_tests PRIVATE
    QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots"
    QEL_STATUS_SUMMARY_DIR="${CMAKE_CURRENT_LIST_DIR}/../data")
  add_dependencies(quorvel_collect_wx_tests mirexlib3)
endif()

# The file dialog showing 10,000 listed elements beside a bare list control (needs a display).
qel_benchmark(quorvel_collect_view_bench
  SOURCES ${_qcw_dir}/bench/listing_view_bench.cpp
  LIBS quorvel_collect_wx)
if(TARGET quorvel_collect_view_bench)
  qel_wx_target(quorvel_collect_view_bench)
endif()
