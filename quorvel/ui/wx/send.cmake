# The windows of program sending, the server login and the network backup
# (quorvel_send_wx) over quorvel_send_core, and their tests under Xvfb
# against the stand-in (quorvel_send_wx_tests; screenshots in screenshots/).
# quorvel_collect_wx (the fill window) is made later, by quorvel/CMakeLists.txt.
set(_qsw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_send_wx STATIC
  ${_qsw_dir}/src/ServerLoginForm.cpp
  ${_qsw_dir}/src/NetworkBackupForm.cpp
  ${_qsw_dir}/src/ProgramSendForms.cpp
)
target_include_directories(quorvel_send_wx PUBLIC ${_qsw_dir}/include)
target_link_libraries(quorvel_send_wx PUBLIC quorvel_send_core quorvel_ui_wx quorvel_collect_wx quorvel_netmap_components)
qel_wx_target(quorvel_send_wx)

qel_gtest(quorvel_send_wx_tests
  SOURCES
    ${_qsw_dir}/tests/WxTestMain.cpp
    ${_qsw_dir}/tests/LoginWindowTest.cpp
    ${_qsw_dir}/tests/BackupWindowTest.cpp
    ${_qsw_dir}/tests/SendWindowTest.cpp
  LIBS quorvel_send_wx mirexlib3
  GUI TIMEOUT 120)
if(TARGET quorvel_send_wx_tests)
  target_include_directories(quorvel_send_wx_tests PRIVATE ${_qsw_dir}/../../netmap/tests)
  target_compile_definitions(quorvel_send_wx_tests PRIVATE QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
  # The stand-in compiles LX105 programs with the compilers beside it in bin/.
  add_dependencies(quorvel_send_wx_tests mirexlib3 lumacomp-lx105c lumacomp-lx107)
endif()
