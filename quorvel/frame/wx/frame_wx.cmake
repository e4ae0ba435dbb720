# The wx views of the window frame (target quorvel_frame_wx).

set(_qfw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_frame_wx STATIC
  ${_qfw_dir}/src/QelForms.cpp
  ${_qfw_dir}/src/QelMessageDialog.cpp
  ${_qfw_dir}/src/ProgressDialogs.cpp
  ${_qfw_dir}/src/QelInputControls.cpp
  ${_qfw_dir}/src/QelControlUtils.cpp
  ${_qfw_dir}/src/QelFileDialogs.cpp
  ${_qfw_dir}/src/RunOptionsForms.cpp
  ${_qfw_dir}/src/TranslatedForms.cpp
)
target_include_directories(quorvel_frame_wx PUBLIC ${_qfw_dir}/include)
target_link_libraries(quorvel_frame_wx PUBLIC quorvel_frame_core qel_mainloop_wx)
target_link_libraries(quorvel_frame_wx PUBLIC qel_files qel_desktop_wx ${QEL_WX_RICHTEXT_LIBRARY})
qel_wx_target(quorvel_frame_wx)
