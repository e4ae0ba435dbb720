# Local IPC between the suite's programs: the shared block, the link
# messages, and the server and client of the link (target quorvel_ipc).

add_library(quorvel_ipc STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/IPCConstants.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QelSocketIPCServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/QelSocketIPCClient.cpp
)
target_include_directories(quorvel_ipc PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_ipc PUBLIC quorvel_client quorvel_client_base qel_shm qel_mainloop PRIVATE qel_net)

# Fuzz entry point of the link's readers, replayed by the tests; under clang
# also a libFuzzer target.
add_library(quorvel_ipc_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/ipc_fuzz.cpp)
target_include_directories(quorvel_ipc_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(quorvel_ipc_fuzz PUBLIC quorvel_ipc)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_ipc_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_ipc.cpp)
  target_compile_options(quorvel_ipc_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_ipc_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_ipc_fuzzer PRIVATE quorvel_ipc_fuzz)
endif()
