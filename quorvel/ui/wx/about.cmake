# The about box and the splash (quorvel_about_wx) over quorvel_about_core.

set(_qab_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_about_wx STATIC ${_qab_dir}/src/AboutBoxForms.cpp)
target_include_directories(quorvel_about_wx PUBLIC ${_qab_dir}/include)
target_link_libraries(quorvel_about_wx PUBLIC quorvel_about_core quorvel_frame_wx)
qel_wx_target(quorvel_about_wx)
