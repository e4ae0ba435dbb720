# The wx views of the window frame (target quorvel_ui_wx) and their tests
# under Xvfb. Screenshots land in screenshots/ of the build tree.


set(_quw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_ui_wx STATIC
  ${_quw_dir}/src/QelForms.cpp
  ${_quw_dir}/src/QelMessageDialog.cpp
  ${_quw_dir}/src/ProgressDialogs.cpp
  ${_quw_dir}/src/QelInputControls.cpp
  ${_quw_dir}/src/QelControlUtils.cpp
  ${_quw_dir}/src/QelFileDialogs.cpp
  ${_quw_dir}/src/RunOptionsForms.cpp
  ${_quw_dir}/src/AboutBoxForms.cpp
  ${_quw_dir}/src/TranslatedForms.cpp
)
target_include_directories(quorvel_ui_wx PUBLIC ${_quw_dir}/include)
target_link_libraries(quorvel_ui_wx PUBLIC quorvel_ui_core qel_mainloop_wx)
target_link_libraries(quorvel_ui_wx PUBLIC qel_files)
qel_wx_target(quorvel_ui_wx)

qel_gtest(quorvel_ui_wx_tests
  SOURCES
    ${_quw_dir}/tests/WxTestMain.cpp
    ${_quw_dir}/tests/FormsWindowTest.cpp
    ${_quw_dir}/tests/ControlsWindowTest.cpp
    ${_quw_dir}/tests/DialogsWindowTest.cpp
    ${_quw_dir}/tests/AboutWindowTest.cpp
  LIBS quorvel_ui_wx
  GUI TIMEOUT 120)
if(TARGET quorvel_ui_wx_tests)
  target_compile_definitions(quorvel_ui_wx_tests PRIVATE
    QEL_SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

# The form filler starts wx itself, so it has a test program of its own; it
# reads the client's authored string files.
qel_gtest(quorvel_ui_forms_tests
  SOURCES ${_quw_dir}/tests/TranslatedFormsTest.cpp
  LIBS quorvel_ui_wx
  GUI TIMEOUT 60)
if(TARGET quorvel_ui_forms_tests)
  target_compile_definitions(quorvel_ui_forms_tests PRIVATE
    QEL_CLIENT_STRINGS_DIR="${PROJECT_SOURCE_DIR}/quorvel/client/tests/strings/")
endif()
