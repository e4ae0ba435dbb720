# The setup wizard window and its component (quorvel_wizard_wx) over
# quorvel_wizard_core, and its test under Xvfb against the hosted stand-in.
set(_qkw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_wizard_wx STATIC ${_qkw_dir}/src/KiroWizardForm.cpp)
target_include_directories(quorvel_wizard_wx PUBLIC ${_qkw_dir}/include)
target_link_libraries(quorvel_wizard_wx PUBLIC quorvel_wizard_core quorvel_ui_wx quorvel_netmap_wx quorvel_commfailed_wx
  quorvel_collect_wx)
qel_wx_target(quorvel_wizard_wx)

qel_gtest(quorvel_wizard_wx_tests
  SOURCES ${_qkw_dir}/tests/WxTestMain.cpp ${_qkw_dir}/tests/KiroWizardWindowTest.cpp
  LIBS quorvel_wizard_wx mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_wizard_wx_tests)
  target_include_directories(quorvel_wizard_wx_tests PRIVATE ${_qkw_dir}/../../netmap/tests ${_qkw_dir}/../tests)
  target_compile_definitions(quorvel_wizard_wx_tests PRIVATE QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  add_dependencies(quorvel_wizard_wx_tests mirexlib3)
endif()

# The main window's Add Datalogger and Edit Datalogger Setup commands.
target_link_libraries(quorvel_main_wx PUBLIC quorvel_wizard_wx)
qel_gtest(quorvel_wizard_main_wx_tests
  SOURCES ${_qkw_dir}/tests/WxTestMain.cpp ${_qkw_dir}/tests/KiroWizardMainTest.cpp
  LIBS quorvel_main_wx mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_wizard_main_wx_tests)
  target_compile_definitions(quorvel_wizard_main_wx_tests PRIVATE QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  target_include_directories(quorvel_wizard_main_wx_tests PRIVATE ${_qkw_dir}/../tests)
  add_dependencies(quorvel_wizard_main_wx_tests mirexlib3)
endif()
