# The windows of program sending, the server login and the network backup
# (quorvel_send_wx) over quorvel_send_core and the windows' models.
set(_qsw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_send_wx STATIC
  ${_qsw_dir}/src/ServerLoginForm.cpp
  ${_qsw_dir}/src/NetworkBackupForm.cpp
  ${_qsw_dir}/src/ProgramSendForms.cpp
)
target_include_directories(quorvel_send_wx PUBLIC ${_qsw_dir}/include)
target_link_libraries(quorvel_send_wx PUBLIC quorvel_send_core quorvel_send_models quorvel_frame_wx quorvel_collect_wx quorvel_netmap_components)
qel_wx_target(quorvel_send_wx)
