# Program sending, the server login dialog and the network backup without
# widgets (quorvel_send_core): the send dialog's tables, routes and file
# compression, the login file and address parser, the backup rules; tested
# on the headless loop.
set(_qsc_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_send_core STATIC
  ${_qsc_dir}/src/ServerLogin.cpp
  ${_qsc_dir}/src/NetworkBackup.cpp
  ${_qsc_dir}/src/ProgramSend.cpp
  ${_qsc_dir}/src/DownloadLogic.cpp
  ${_qsc_dir}/src/SendSummary.cpp
)
target_include_directories(quorvel_send_core PUBLIC ${_qsc_dir}/include)
target_link_libraries(quorvel_send_core PUBLIC quorvel_frame_core quorvel_client_app quorvel_client_locale qel_files)

# The windows' models (quorvel_send_models): each window's server clients,
# their events and the decisions, tested on the headless loop against the
# stand-in.
add_library(quorvel_send_models STATIC
  ${_qsc_dir}/src/DownloadModel.cpp
  ${_qsc_dir}/src/SendSummaryModel.cpp
  ${_qsc_dir}/src/NetworkBackupModel.cpp
)
target_link_libraries(quorvel_send_models PUBLIC quorvel_send_core quorvel_collect quorvel_netmap_components
  quorvel_server_settings qel_mainloop PRIVATE qel_codepage)

# Fuzz entry points of the login file, the address parser and the program
# files sent and compressed; the tests replay their corpora
# (fuzz/corpus/login, fuzz/corpus/address, fuzz/corpus/program).
add_library(quorvel_send_fuzz STATIC ${_qsc_dir}/fuzz/send_fuzz.cpp)
target_include_directories(quorvel_send_fuzz PUBLIC ${_qsc_dir}/fuzz)
target_link_libraries(quorvel_send_fuzz PUBLIC quorvel_send_core)
foreach(_entry login address program)
  qel_fuzzer(quorvel_send_fuzz_${_entry} SOURCES ${_qsc_dir}/fuzz/libfuzzer_${_entry}.cpp
    LIBS quorvel_send_fuzz CORPUS quorvel/ui/fuzz/corpus/${_entry})
endforeach()

# Compressing a 50,000-line program beside a plain line read and write
# (release tree).
qel_benchmark(quorvel_send_compress_benchmark
  SOURCES ${_qsc_dir}/bench/CompressBenchmark.cpp
  LIBS quorvel_send_core qel_files)
