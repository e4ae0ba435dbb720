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

# Fuzz entry points of the array-split reader and the console model,
# replayed by the tests; in a QEL_FUZZ tree also libFuzzer targets.
add_library(quorvel_terminal_fuzz STATIC ${_qterm_dir}/fuzz/ArraySplitFuzz.cpp ${_qterm_dir}/fuzz/ConsoleFuzz.cpp)
target_include_directories(quorvel_terminal_fuzz PUBLIC ${_qterm_dir}/fuzz)
target_link_libraries(quorvel_terminal_fuzz PUBLIC quorvel_terminal PRIVATE qel_files)
qel_fuzzer(quorvel_array_split_fuzzer SOURCES ${_qterm_dir}/fuzz/ArraySplitLibFuzzer.cpp
  LIBS quorvel_terminal_fuzz CORPUS quorvel/monitor/tests/array_split_corpus)
qel_fuzzer(quorvel_console_fuzzer SOURCES ${_qterm_dir}/fuzz/ConsoleLibFuzzer.cpp
  LIBS quorvel_terminal_fuzz CORPUS quorvel/monitor/tests/console_corpus)

include(${_qterm_dir}/wx/terminal_wx.cmake)

# Splitting a generated array file beside a plain read and a plain copy of
# it; the console model under 1 MB of text.
qel_benchmark(quorvel_terminal_bench
  SOURCES ${_qterm_dir}/bench/TerminalBench.cpp
  LIBS quorvel_terminal)
