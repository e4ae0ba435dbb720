# Quorvel client, the rest: device, Trellan-router and data-broker proxies,
# application information and switches, XML ini files, translated texts and
# string files (target quorvel_client_app). The wx form filler that fills
# windows from the string files is in quorvel/ui/wx.

set(_qca_dir ${CMAKE_CURRENT_LIST_DIR})

add_library(quorvel_client_app STATIC
  ${_qca_dir}/src/app/OrvaneDeviceProxy.cpp
  ${_qca_dir}/src/app/OrvaneRouterProxy.cpp
  ${_qca_dir}/src/app/OrvaneBrokerProxy.cpp
  ${_qca_dir}/src/app/QelAppInfo.cpp
  ${_qca_dir}/src/app/QELXMLIniFile.cpp
  ${_qca_dir}/src/app/StringLoader.cpp
  ${_qca_dir}/src/app/StringFiles.cpp
  ${_qca_dir}/src/app/StringExtract.cpp
)
target_compile_definitions(quorvel_client_app PRIVATE
  QEL_APP_VERSION_MAJOR=4 QEL_APP_VERSION_MINOR=5 QEL_APP_VERSION_RELEASE=0 QEL_APP_VERSION_BUILD=0)
target_include_directories(quorvel_client_app PUBLIC ${_qca_dir}/include)
target_link_libraries(quorvel_client_app PUBLIC quorvel_client qel_registry qel_codepage pugixml PRIVATE EXPAT::EXPAT qel_desktop qel_files quorvel_client_locale)

# Fuzz entry point of the readers of outside input (server replies, string
# files, version and address texts); the tests replay tests/fuzz_corpus_client.
add_library(quorvel_client_fuzz STATIC ${_qca_dir}/fuzz/client_fuzz.cpp)
target_include_directories(quorvel_client_fuzz PUBLIC ${_qca_dir}/fuzz)
target_link_libraries(quorvel_client_fuzz PUBLIC quorvel_client_app)
qel_fuzzer(quorvel_client_fuzzer SOURCES ${_qca_dir}/fuzz/libfuzzer_client.cpp
  LIBS quorvel_client_fuzz CORPUS quorvel/client/tests/fuzz_corpus_client)

# Fuzz entry point of the string files; the tests replay fuzz/corpus/string_file.
add_library(quorvel_string_file_fuzz STATIC ${_qca_dir}/fuzz/string_file_fuzz.cpp)
target_include_directories(quorvel_string_file_fuzz PUBLIC ${_qca_dir}/fuzz)
target_link_libraries(quorvel_string_file_fuzz PUBLIC quorvel_client_app)
qel_fuzzer(quorvel_string_file_fuzzer SOURCES ${_qca_dir}/fuzz/libfuzzer_string_file.cpp
  LIBS quorvel_string_file_fuzz CORPUS quorvel/client/fuzz/corpus/string_file)
