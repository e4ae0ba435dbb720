# The wx views of the terminal and the array-split tool (quorvel_terminal_wx).

set(_qtermwx_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_terminal_wx STATIC
  ${_qtermwx_dir}/src/ConsoleView.cpp
  ${_qtermwx_dir}/src/TerminalWindow.cpp
  ${_qtermwx_dir}/src/ArraySplitWindow.cpp
)
target_include_directories(quorvel_terminal_wx PUBLIC ${_qtermwx_dir}/include)
target_link_libraries(quorvel_terminal_wx PUBLIC quorvel_terminal quorvel_frame_wx)
qel_wx_target(quorvel_terminal_wx)

# A full repaint of an 80 x 50 console view beside plain row drawing (run under Xvfb).
qel_benchmark(quorvel_terminal_wx_bench
  SOURCES ${_qtermwx_dir}/../bench/ConsoleRepaintBench.cpp
  LIBS quorvel_terminal_wx)
if(TARGET quorvel_terminal_wx_bench)
  qel_wx_target(quorvel_terminal_wx_bench)
endif()
