# The communication-failure and USB-driver windows (quorvel_commfailed_wx) over the model of
# quorvel/netmap, and its test under Xvfb.

set(_qcf_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_commfailed_wx STATIC ${_qcf_dir}/src/CommFailedForm.cpp ${_qcf_dir}/src/QelUSBDriversForm.cpp)
target_include_directories(quorvel_commfailed_wx PUBLIC ${_qcf_dir}/include)
target_link_libraries(quorvel_commfailed_wx PUBLIC quorvel_ui_wx quorvel_commfailed quorvel_usbdrivers
                      ${QEL_WX_RICHTEXT_LIBRARY})
qel_wx_target(quorvel_commfailed_wx)

qel_gtest(quorvel_commfailed_wx_tests
  SOURCES
    ${_qcf_dir}/tests/WxTestMain.cpp
    ${_qcf_dir}/tests/CommFailedWindowTest.cpp
    ${_qcf_dir}/tests/USBDriversWindowTest.cpp
  LIBS quorvel_commfailed_wx qel_desktop mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_commfailed_wx_tests)
  target_include_directories(quorvel_commfailed_wx_tests PRIVATE ${_qcf_dir}/../../netmap/tests)
  target_compile_definitions(quorvel_commfailed_wx_tests PRIVATE
    QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(quorvel_commfailed_wx_tests mirexlib3)
endif()
