# The communication-failure and USB-driver windows (quorvel_commfailed_wx) over the model of
# quorvel/netmap.

set(_qcf_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_commfailed_wx STATIC ${_qcf_dir}/src/CommFailedForm.cpp ${_qcf_dir}/src/QelUSBDriversForm.cpp)
target_include_directories(quorvel_commfailed_wx PUBLIC ${_qcf_dir}/include)
target_link_libraries(quorvel_commfailed_wx PUBLIC quorvel_frame_wx quorvel_commfailed quorvel_usbdrivers
                      ${QEL_WX_RICHTEXT_LIBRARY})
qel_wx_target(quorvel_commfailed_wx)
