# The working pages and small windows of the main window (quorvel_pages_wx)
# over quorvel_pages_core, and their test under Xvfb against the stand-in.
set(_qpw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_pages_wx STATIC ${_qpw_dir}/src/PageForms.cpp)
target_include_directories(quorvel_pages_wx PUBLIC ${_qpw_dir}/include)
target_link_libraries(quorvel_pages_wx PUBLIC quorvel_pages_core quorvel_ui_wx)
qel_wx_target(quorvel_pages_wx)

qel_gtest(quorvel_pages_wx_tests
  SOURCES ${_qpw_dir}/tests/WxTestMain.cpp ${_qpw_dir}/tests/PageFormsTest.cpp
  LIBS quorvel_pages_wx mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_pages_wx_tests)
  target_include_directories(quorvel_pages_wx_tests PRIVATE ${_qpw_dir}/../../netmap/tests)
  target_compile_definitions(quorvel_pages_wx_tests PRIVATE QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(quorvel_pages_wx_tests mirexlib3)
endif()
