# The file control window (target quorvel_collect_wx) over its model
# (quorvel_file_control) and the operations of quorvel_collect.

set(_qcw_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_collect_wx STATIC ${_qcw_dir}/src/FileControlForm.cpp ${_qcw_dir}/src/FillInfoForm.cpp
  ${_qcw_dir}/src/TableFillForm.cpp ${_qcw_dir}/src/RemoteFileForm.cpp)
target_include_directories(quorvel_collect_wx PUBLIC ${_qcw_dir}/include)
target_link_libraries(quorvel_collect_wx PUBLIC quorvel_frame_wx quorvel_collect quorvel_file_control qel_chart_wx
  quorvel_netmap_components quorvel_server_settings)
target_sources(quorvel_collect_wx PRIVATE ${_qcw_dir}/src/StationStatusForm.cpp)
target_link_libraries(quorvel_collect_wx PUBLIC quorvel_station_status)
qel_wx_target(quorvel_collect_wx)

# The file dialog showing 10,000 listed elements beside a bare list control (needs a display).
qel_benchmark(quorvel_collect_view_bench
  SOURCES ${_qcw_dir}/bench/listing_view_bench.cpp
  LIBS quorvel_collect_wx)
if(TARGET quorvel_collect_view_bench)
  qel_wx_target(quorvel_collect_view_bench)
endif()
