# The working pages and small windows of the main window (quorvel_pages_wx)
# over quorvel_pages_core.
set(_qpw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_pages_wx STATIC ${_qpw_dir}/src/PageForms.cpp)
target_include_directories(quorvel_pages_wx PUBLIC ${_qpw_dir}/include)
target_link_libraries(quorvel_pages_wx PUBLIC quorvel_pages_core quorvel_frame_wx)
qel_wx_target(quorvel_pages_wx)
