# qelpanels_wx: the wxWidgets views of the shared controls and dialogs, with
# the help book they open (their tests under Xvfb are in tests/).
add_library(qelpanels_wx STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/events.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/controls.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/spin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/html.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/status_bar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/art.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/about.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/owx_string_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/dlg_login.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/comp_editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/text_editors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/settings_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/repeating.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/dlg_ssid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/wx/config_summary.cpp)
target_link_libraries(qelpanels_wx PUBLIC qelpanels qelcore_xml)
target_link_libraries(qelpanels_wx PRIVATE qel_codepage)
qel_wx_target(qelpanels_wx)

# The help book next to the programs: bin/help/.
file(GLOB _qelpanels_help CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/help/*)
foreach(_f ${_qelpanels_help})
  get_filename_component(_n ${_f} NAME)
  configure_file(${_f} ${CMAKE_BINARY_DIR}/bin/help/${_n} COPYONLY)
endforeach()

# The panel's speed (release tree, run under Xvfb).
qel_benchmark(qelpanels_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/panels_benchmark.cpp
  LIBS qelpanels_wx)
