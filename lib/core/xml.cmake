# qelcore_xml: XML element tree, reader and writer, typed values, event
# parser; JSON values; HTML documents.
add_library(qelcore_xml STATIC
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/text_util.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/reader_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/typed.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/xml/event_parser.cpp
  ${CMAKE_CURRENT_LIST_DIR}/src/json/json.cpp
)
target_include_directories(qelcore_xml PUBLIC ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(qelcore_xml PUBLIC qelcore_base)

qel_gtest(qelcore_xml_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml/element_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml/typed_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml/event_parser_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/xml/json_test.cpp
  LIBS qelcore_xml)
