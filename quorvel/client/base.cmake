# Quorvel client foundation: codec, message names, collections, device types,
# case-blind text comparison, line splitting, wire counts,
# time values, debug trace and stored-password cipher.

set(_qcb_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quorvel_client_base STATIC
  ${_qcb_dir}/src/base/QelStream.cpp
  ${_qcb_dir}/src/base/QelMessages.cpp
  ${_qcb_dir}/src/base/QELCollectionClasses.cpp
  ${_qcb_dir}/src/base/DeviceSupport.cpp
  ${_qcb_dir}/src/base/CaseBlindText.cpp
  ${_qcb_dir}/src/base/TextLines.cpp
  ${_qcb_dir}/src/base/TextLookup.cpp
)
target_include_directories(quorvel_client_base PUBLIC ${_qcb_dir}/include)
target_link_libraries(quorvel_client_base PRIVATE qel_codepage)

# Time values, trace and cipher stand on the platform's time helpers, trace
# channel and registry.
target_sources(quorvel_client_base PRIVATE
  ${_qcb_dir}/src/base/QelTypes.cpp
  ${_qcb_dir}/src/base/QelDebug.cpp
  ${_qcb_dir}/src/base/QelEncryption.cpp
)
target_link_libraries(quorvel_client_base PRIVATE qel_registry qel_trace qel_qeltypes qel_mbedcrypto)
