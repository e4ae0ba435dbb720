#include "xml_fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <string>

#include "qel/core/streams.h"
#include "qel/json/json.h"
#include "qel/xml/element.h"
#include "qel/xml/event_parser.h"

namespace Qel::Fuzz {

namespace {

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

}  // namespace

namespace {

// Reads with the reader or with its byte-by-byte form; the error text, empty
// when none.
std::string read_xml_with(Qel::Xml::Element& root, const uint8_t* data, size_t size, bool by_bytes) {
  try {
    Qel::IBuffStream in(data, uint32_t(size));
    if (by_bytes) Qel::Xml::Detail::read_tree_by_bytes(root, in);
    else root.input(in);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  return std::string();
}

}  // namespace

int xml_reader_one_input(const uint8_t* data, size_t size) {
  Qel::Xml::Element root, by_bytes;
  const std::string error = read_xml_with(root, data, size, false);
  if (read_xml_with(by_bytes, data, size, true) != error) broken("the two XML readers fail apart");
  if (!(root == by_bytes)) broken("the two XML readers give different trees");
  if (!error.empty()) return 0;
  std::ostringstream out;
  try {
    root.output(out, true, 0, false, true);
  } catch (const Qel::MsgExcept&) {
    return 0;  // text XML cannot carry is refused
  }
  Qel::Xml::Element again;
  try {
    std::istringstream in(out.str());
    again.input(in);
  } catch (const std::exception&) {
    broken("written XML does not read back");
  }
  if (!(root == again)) broken("XML read back differs");
  return 0;
}

int xml_event_parser_one_input(const uint8_t* data, size_t size) {
  Qel::IBuffStream in(data, uint32_t(size));
  Qel::Xml::EventParser parser;
  try {
    for (size_t events = 0; parser.next(in) != Qel::Xml::EventParser::end_of_document; ++events) {
      if (events > size * 4 + 16) broken("more events than the input can hold");
    }
  } catch (const std::exception&) {
  }
  return 0;
}

int json_reader_one_input(const uint8_t* data, size_t size) {
  Qel::Json::ValuePtr value;
  try {
    Qel::IBuffStream in(data, uint32_t(size));
    value = Qel::Json::read_document(in);
  } catch (const std::exception&) {
    return 0;
  }
  auto write_and_read = [](const Qel::Json::ValueBase& v, std::string& text) {
    std::ostringstream out;
    v.format(out, true, 0);
    text = out.str() + "\n";
    std::istringstream in(text);
    try {
      return Qel::Json::read_document(in);
    } catch (const std::exception&) {
      broken("written JSON does not read back");
    }
  };
  std::string first, second, third;
  Qel::Json::ValuePtr back = write_and_read(*value, first);
  Qel::Json::ValuePtr back2 = write_and_read(*back, second);
  write_and_read(*back2, third);
  if (second != third) broken("JSON text changes on a further round");
  return 0;
}

}  // namespace Qel::Fuzz
