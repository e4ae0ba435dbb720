# The main window (quorvel_main_wx) over quorvel_main_core.
set(_qmw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_main_wx STATIC ${_qmw_dir}/src/MainForm.cpp)
target_include_directories(quorvel_main_wx PUBLIC ${_qmw_dir}/include)
target_link_libraries(quorvel_main_wx PUBLIC quorvel_main_core quorvel_commfailed_wx quorvel_netmap_wx
                      quorvel_pages_wx)
qel_wx_target(quorvel_main_wx)
# The send and backup windows the main window opens (quorvel/ui/wx/send.cmake).
target_link_libraries(quorvel_main_wx PUBLIC quorvel_send_wx)
