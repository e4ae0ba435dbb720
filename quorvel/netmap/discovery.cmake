# The server computer's device options, the modem database, the UDP search
# and the Trellan tool: units of quorvel_netmap_components, their windows in
# quorvel_netmap_wx.

set(_qd_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(quorvel_netmap_components PRIVATE
  ${_qd_dir}/src/QelDeviceOptions.cpp
)
target_link_libraries(quorvel_netmap_components PUBLIC qel_devnotify)

# The modem database with its window's logic, the UDP search and the
# Trellan tool (quorvel_discovery).
# TQelTimer comes from quorvel_frame_core.
add_library(quorvel_discovery STATIC
  ${_qd_dir}/src/ModemSettings.cpp
  ${_qd_dir}/src/ModemDataBaseModel.cpp
  ${_qd_dir}/src/QelUDP.cpp
  ${_qd_dir}/src/TrellanTool.cpp
)
target_include_directories(quorvel_discovery PUBLIC ${_qd_dir}/include)
target_link_libraries(quorvel_discovery PUBLIC quorvel_netmap_components quorvel_frame_core PRIVATE qel_codepage)
# Fuzz entry point of the readers, replayed by the tests; in a QEL_FUZZ tree also
# a libFuzzer target.
add_library(quorvel_discovery_fuzz STATIC ${_qd_dir}/fuzz/discovery_fuzz.cpp)
target_include_directories(quorvel_discovery_fuzz PUBLIC ${_qd_dir}/fuzz)
target_link_libraries(quorvel_discovery_fuzz PUBLIC quorvel_discovery)
qel_fuzzer(quorvel_discovery_fuzzer SOURCES ${_qd_dir}/fuzz/libfuzzer_discovery.cpp
  LIBS quorvel_discovery_fuzz CORPUS quorvel/netmap/tests/fuzz_corpus_discovery)

# The windows, in quorvel_netmap_wx (the form base comes from
# quorvel_frame_wx).
target_sources(quorvel_netmap_wx PRIVATE
  ${_qd_dir}/wx/src/ModemDataBase.cpp
  ${_qd_dir}/wx/src/UDPSearchDialogForm.cpp
  ${_qd_dir}/wx/src/TrellanFound.cpp
)
target_link_libraries(quorvel_netmap_wx PUBLIC quorvel_discovery quorvel_frame_wx)
