# Quorvel client foundation: codec, message names, collections, device types,
# time values, debug trace and stored-password cipher.

set(_qcb_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quorvel_client_base STATIC
  ${_qcb_dir}/src/QelStream.cpp
  ${_qcb_dir}/src/QelMessages.cpp
  ${_qcb_dir}/src/QELCollectionClasses.cpp
  ${_qcb_dir}/src/DeviceSupport.cpp
)
target_include_directories(quorvel_client_base PUBLIC ${_qcb_dir}/include)

qel_gtest(quorvel_client_base_tests
  SOURCES
    ${_qcb_dir}/tests/QelStreamTest.cpp
    ${_qcb_dir}/tests/QelMessagesTest.cpp
    ${_qcb_dir}/tests/QELCollectionClassesTest.cpp
    ${_qcb_dir}/tests/DeviceSupportTest.cpp
  LIBS quorvel_client_base)
