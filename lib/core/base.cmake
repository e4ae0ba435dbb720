# qelcore_base: strings, exceptions, streams, dates, number formats, CSV,
# command line, cipher, shared pointers, checksums, Base64, versions.
add_library(qelcore_base STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/base/strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/exceptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/ansi_codepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/shared_ptr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/float_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/lgr_date.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/base64.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/version_number.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/csv.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/command_line.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/argument_vector.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/number_formats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/base/blowfish.cpp
)
target_include_directories(qelcore_base PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(qelcore_base PUBLIC Threads::Threads PRIVATE Boost::headers)
target_link_libraries(qelcore_base PUBLIC qel_codepage PRIVATE qel_mbedcrypto qel_crt qel_registry qel_os)

qel_benchmark(qelcore_base_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/base/base_benchmark.cpp
  LIBS qelcore_base)
