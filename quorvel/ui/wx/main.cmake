# The main window (quorvel_main_wx) over quorvel_main_core.
set(_qmw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_main_wx STATIC ${_qmw_dir}/src/MainForm.cpp)
target_include_directories(quorvel_main_wx PUBLIC ${_qmw_dir}/include)
target_link_libraries(quorvel_main_wx PUBLIC quorvel_main_core quorvel_commfailed_wx quorvel_netmap_wx
                      quorvel_pages_wx)
qel_wx_target(quorvel_main_wx)
# The send and backup windows the main window opens (quorvel/ui/wx/send.cmake).
target_link_libraries(quorvel_main_wx PUBLIC quorvel_send_wx)
# The about box (Help), File Control and Station Status
# (quorvel/collect/wx), the Monitor Data page, the terminal and the split
# (quorvel/monitor).
target_link_libraries(quorvel_main_wx PUBLIC quorvel_about_wx quorvel_collect_wx quorvel_monitor_wx
                      quorvel_terminal_wx)
# The help book lies beside the program (bin/help/quorvel.hhp, its contents
# and pages), copied again whenever a page changes.
file(GLOB _qmw_help_pages CONFIGURE_DEPENDS ${_qmw_dir}/../help/*)
set(_qmw_help_stamp ${CMAKE_CURRENT_BINARY_DIR}/quorvel_help.stamp)
add_custom_command(OUTPUT ${_qmw_help_stamp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/help
  COMMAND ${CMAKE_COMMAND} -E copy ${_qmw_help_pages} ${CMAKE_BINARY_DIR}/bin/help/
  COMMAND ${CMAKE_COMMAND} -E touch ${_qmw_help_stamp}
  DEPENDS ${_qmw_help_pages}
  COMMENT "Quorvel's help book")
add_custom_target(quorvel_help DEPENDS ${_qmw_help_stamp})
add_dependencies(quorvel_main_wx quorvel_help)
