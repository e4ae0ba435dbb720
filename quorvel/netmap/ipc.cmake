# Local IPC between the suite's programs: the shared block, the link
# messages, and the server and client of the link (target quorvel_ipc).

add_library(quorvel_ipc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/IPCConstants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QelSocketIPCServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QelSocketIPCClient.cpp
)
target_include_directories(quorvel_ipc PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_ipc PUBLIC quorvel_client quorvel_client_base qel_shm qel_mainloop PRIVATE qel_net)

# Fuzz entry points of the link's readers and the block's fields, and of the
# link's server; the tests replay tests/ipc_fuzz_corpus and
# tests/ipc_server_fuzz_corpus.
add_library(quorvel_ipc_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/ipc_fuzz.cpp)
target_include_directories(quorvel_ipc_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_ipc_fuzz PUBLIC quorvel_ipc PRIVATE qel_net)
qel_fuzzer(quorvel_ipc_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_ipc.cpp
  LIBS quorvel_ipc_fuzz CORPUS quorvel/netmap/tests/ipc_fuzz_corpus)
qel_fuzzer(quorvel_ipc_server_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_ipc_server.cpp
  LIBS quorvel_ipc_fuzz CORPUS quorvel/netmap/tests/ipc_server_fuzz_corpus)
