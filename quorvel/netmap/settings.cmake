# Setting values and records, the settings schema language with its built-in
# schema, and the settings block (target quorvel_settings).

set(_qset_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(quorvel_settings STATIC
  ${_qset_dir}/src/Settings.cpp
  ${_qset_dir}/src/SettingsDef.cpp
)
target_include_directories(quorvel_settings PUBLIC ${_qset_dir}/include)
target_link_libraries(quorvel_settings PUBLIC quorvel_client_base PRIVATE qel_codepage quorvel_client_locale)
# Setting checks take their checksum from the platform's qelCrc32.
target_link_libraries(quorvel_settings PUBLIC qel_qeltypes)
