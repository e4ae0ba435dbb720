# The main window's logic without widgets (quorvel_main_core): start-up and
# close, the logger list, the connection states; tested on the headless loop
# against the stand-in server.
add_library(quorvel_main_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/ConnectionStates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/LoggerList.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MainWindowLogic.cpp
)
target_include_directories(quorvel_main_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_main_core PUBLIC quorvel_frame_core quorvel_netmap_components quorvel_ipc
                      quorvel_server_settings quorvel_collect qel_mainloop qel_files)
