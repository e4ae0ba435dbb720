# The wx views of the window frame (target quorvel_ui_wx).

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
