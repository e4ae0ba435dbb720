# The wx views of the live values (quorvel_monitor_wx): the grid, the
# value window, the Monitor tab's form, the selection windows, the ports
# and flags, and the station status window's "Status Table" page.

set(_qmonwx_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_monitor_wx STATIC
  ${_qmonwx_dir}/src/ValueCellsView.cpp
  ${_qmonwx_dir}/src/ViewValueDialog.cpp
  ${_qmonwx_dir}/src/MonitorForm.cpp
  ${_qmonwx_dir}/src/InLocsSelectionForm.cpp
  ${_qmonwx_dir}/src/AddSelectionForm.cpp
  ${_qmonwx_dir}/src/BoolDisplayForm.cpp
  ${_qmonwx_dir}/src/StatusTableForm.cpp
)
target_include_directories(quorvel_monitor_wx PUBLIC ${_qmonwx_dir}/include)
target_link_libraries(quorvel_monitor_wx PUBLIC quorvel_monitor_live quorvel_frame_wx quorvel_collect_wx)
qel_wx_target(quorvel_monitor_wx)
