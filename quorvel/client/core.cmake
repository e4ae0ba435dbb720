# Quorvel client core: router, transports, server connection, proxies,
# server host.

set(_qcc_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quorvel_client STATIC
  ${_qcc_dir}/src/core/CoreTrace.cpp
  ${_qcc_dir}/src/core/QelCounter.cpp
  ${_qcc_dir}/src/core/QelOneShot.cpp
  ${_qcc_dir}/src/core/QelDispatchMessage.cpp
  ${_qcc_dir}/src/core/QelPoster.cpp
  ${_qcc_dir}/src/core/QelMsg.cpp
  ${_qcc_dir}/src/core/OrvaneProxies.cpp
  ${_qcc_dir}/src/core/QelDLLConnection.cpp
  ${_qcc_dir}/src/core/QelSockConnection.cpp
  ${_qcc_dir}/src/core/ServerConnection.cpp
  ${_qcc_dir}/src/core/QelClientBase.cpp
  ${_qcc_dir}/src/core/MirexServer.cpp
  ${_qcc_dir}/src/core/SocketAdapters.cpp
)
target_include_directories(quorvel_client PUBLIC ${_qcc_dir}/include)
# Traces go to the debug channels.
target_link_libraries(quorvel_client PRIVATE qel_trace qel_net)
target_link_libraries(quorvel_client PUBLIC quorvel_client_base qel_mainloop qel_os Threads::Threads
                      PRIVATE qel_mbedcrypto)

# Fuzz entry point of the TCP transport's frame splitter; the tests replay
# fuzz/corpus/frames.
add_library(quorvel_client_frame_fuzz STATIC ${_qcc_dir}/fuzz/frame_fuzz.cpp)
target_include_directories(quorvel_client_frame_fuzz PUBLIC ${_qcc_dir}/fuzz)
target_link_libraries(quorvel_client_frame_fuzz PUBLIC quorvel_client PRIVATE qel_os)
qel_fuzzer(quorvel_frame_fuzzer SOURCES ${_qcc_dir}/fuzz/libfuzzer_frame.cpp
  LIBS quorvel_client_frame_fuzz CORPUS quorvel/client/fuzz/corpus/frames)

# The TCP transport's round trip beside a bare loopback socket's, on the
# headless loop and on the GUI program's (that one needs a display).
qel_benchmark(quorvel_client_link_bench
  SOURCES ${_qcc_dir}/bench/SocketLinkBench.cpp
  LIBS quorvel_client qel_net qel_net_testing qel_mainloop_wx_testing)
if(TARGET quorvel_client_link_bench)
  qel_wx_target(quorvel_client_link_bench)
endif()

qel_benchmark(quorvel_client_core_bench
  SOURCES ${_qcc_dir}/bench/CoreInProcessBench.cpp
  LIBS quorvel_client mirexlib3)
if(TARGET quorvel_client_core_bench)
  add_dependencies(quorvel_client_core_bench mirexlib3)
endif()
