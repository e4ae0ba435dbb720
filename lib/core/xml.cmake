# qelcore_xml: XML element tree, reader and writer, typed values, event
# parser; JSON values; HTML documents.
set(QELCORE_XML_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/pool_allocator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/document_arena.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/text_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/reader_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/typed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/streams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/event_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/json/json.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/html/html.cpp
)
add_library(qelcore_xml STATIC ${QELCORE_XML_SOURCES})
target_include_directories(qelcore_xml PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(qelcore_xml PUBLIC qelcore_base)

# Fuzz entry points, their replay program and (in a QEL_FUZZ tree) libFuzzer targets.
add_library(qelcore_xml_fuzz STATIC ${CMAKE_CURRENT_LIST_DIR}/fuzz/xml_fuzz.cpp)
target_include_directories(qelcore_xml_fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR}/fuzz)
target_link_libraries(qelcore_xml_fuzz PUBLIC qelcore_xml)
add_executable(qel_fuzz_replay ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_entries.cpp)
target_link_libraries(qel_fuzz_replay PRIVATE qelcore_xml_fuzz qel_replay_main)
foreach(_entry xml_reader xml_event_parser json_reader)
  set(_corpus lib/core/tests/xml/fuzz_corpus/xml lib/core/tests/xml/corpus)
  if(_entry STREQUAL json_reader)
    set(_corpus lib/core/tests/xml/fuzz_corpus/json)
  endif()
  qel_fuzzer(qel_fuzz_${_entry} SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/libfuzzer_${_entry}.cpp
    LIBS qelcore_xml_fuzz CORPUS ${_corpus})
endforeach()

# Reading speed beside expat, pugixml and nlohmann-json.
qel_benchmark(qelcore_xml_benchmark
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench/xml/parse_benchmark.cpp
  LIBS qelcore_xml EXPAT::EXPAT pugixml nlohmann_json::nlohmann_json)
