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

  if(TARGET mirexlib3)
    qel_gtest(quorvel_netmap_components_tests
      SOURCES
        ${_qnc_dir}/tests/QelNetworkMapComponentTest.cpp
        ${_qnc_dir}/tests/QelDeviceSettingsTest.cpp
      LIBS quorvel_netmap_components qel_mainloop mirexlib3)
    if(TARGET quorvel_netmap_components_tests)
      add_dependencies(quorvel_netmap_components_tests mirexlib3 mirex-server)
    endif()
  endif()
endif()
