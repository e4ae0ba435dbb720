# The terminal emulator and the array-split tool: the logic without wx
# (quorvel_terminal: terminal session, console model, terminal control,
# array-split engine) and the wx views (quorvel_terminal_wx).

set(_qterm_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_terminal STATIC
  ${_qterm_dir}/src/TerminalSession.cpp
  ${_qterm_dir}/src/ConsoleModel.cpp
  ${_qterm_dir}/src/ArraySplit.cpp
  ${_qterm_dir}/src/TerminalControl.cpp
)
target_include_directories(quorvel_terminal PUBLIC ${_qterm_dir}/include)
target_link_libraries(quorvel_terminal PUBLIC quorvel_client_app quorvel_collect qel_codepage PRIVATE qel_files)

# Fuzz entry point of the array-split reader, replayed by the tests; under
# clang also a libFuzzer target.
add_library(quorvel_terminal_fuzz STATIC ${_qterm_dir}/fuzz/ArraySplitFuzz.cpp)
target_include_directories(quorvel_terminal_fuzz PUBLIC ${_qterm_dir}/fuzz)
target_link_libraries(quorvel_terminal_fuzz PUBLIC quorvel_terminal PRIVATE qel_files)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(quorvel_array_split_fuzzer ${_qterm_dir}/fuzz/ArraySplitLibFuzzer.cpp)
  target_compile_options(quorvel_array_split_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(quorvel_array_split_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_libraries(quorvel_array_split_fuzzer PRIVATE quorvel_terminal_fuzz)
endif()

include(${_qterm_dir}/wx/terminal_wx.cmake)

# Splitting a generated array file beside a plain read and a plain copy of
# it; the console model under 1 MB of text.
qel_benchmark(quorvel_terminal_bench
  SOURCES ${_qterm_dir}/bench/TerminalBench.cpp
  LIBS quorvel_terminal)
