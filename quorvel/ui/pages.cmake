# The main window's working pages without widgets (quorvel_pages_core): the
# Collect page and its results, the Clock/Program page, the link-time watch
# and status checks, the tools launcher, options and ini files; tested on
# the headless loop against the stand-in server.
add_library(quorvel_pages_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/CollectTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ClockProgramTab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/StatusChecks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/ToolsOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/MainWindowPages.cpp
)
target_include_directories(quorvel_pages_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(quorvel_pages_core PUBLIC quorvel_main_core quorvel_collect qel_desktop)
