# The network-map component and the device-settings component: server
# clients over the map model and the settings (target
# quorvel_netmap_components).

if(TARGET quorvel_netmap AND TARGET quorvel_settings AND TARGET quorvel_client_app)
  set(_qnc_dir ${CMAKE_CURRENT_LIST_DIR})
  add_library(quorvel_netmap_components STATIC
    ${_qnc_dir}/src/QelNetworkMapComponent.cpp
    ${_qnc_dir}/src/QelDeviceSettings.cpp
  )
  target_include_directories(quorvel_netmap_components PUBLIC ${_qnc_dir}/include)
  target_link_libraries(quorvel_netmap_components PUBLIC quorvel_netmap quorvel_settings quorvel_client_app)

  # Fuzz entry point of the report readers, replayed by the tests; under
  # clang also a libFuzzer target.
  add_library(quorvel_netmap_fuzz STATIC ${_qnc_dir}/fuzz/netmap_fuzz.cpp)
  target_include_directories(quorvel_netmap_fuzz PUBLIC ${_qnc_dir}/fuzz)
  target_link_libraries(quorvel_netmap_fuzz PUBLIC quorvel_netmap_components qel_mainloop)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(quorvel_netmap_reports_fuzzer ${_qnc_dir}/fuzz/libfuzzer_netmap_reports.cpp)
    target_compile_options(quorvel_netmap_reports_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(quorvel_netmap_reports_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_libraries(quorvel_netmap_reports_fuzzer PRIVATE quorvel_netmap_fuzz)
  endif()

  if(TARGET mirexlib3)
    qel_benchmark(quorvel_netmap_components_bench
      SOURCES ${_qnc_dir}/bench/DeviceSettingsBench.cpp
      LIBS quorvel_netmap_components)
    if(TARGET quorvel_netmap_components_bench)
      add_dependencies(quorvel_netmap_components_bench mirexlib3)
    endif()

    qel_gtest(quorvel_netmap_components_tests
      SOURCES
        ${_qnc_dir}/tests/QelNetworkMapComponentTest.cpp
        ${_qnc_dir}/tests/QelDeviceSettingsTest.cpp
        ${_qnc_dir}/tests/QelNetmapFuzzReplayTest.cpp
      LIBS quorvel_netmap_components quorvel_netmap_fuzz qel_mainloop mirexlib3)
    if(TARGET quorvel_netmap_components_tests)
      add_dependencies(quorvel_netmap_components_tests mirexlib3 mirex-server)
    endif()
  endif()
endif()
