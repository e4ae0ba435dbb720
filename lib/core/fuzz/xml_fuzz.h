// Fuzz entry points of the XML reader, the XML event parser and the JSON
// reader: each takes one input and aborts only when a property that must
// hold for every input is broken (bad input itself must just be refused).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Fuzz {

// Reads the bytes as an element tree; a tree that can be written is written,
// read again and must compare equal.
int xml_reader_one_input(const uint8_t* data, size_t size);
// Runs the event parser over the bytes up to the end of the document.
int xml_event_parser_one_input(const uint8_t* data, size_t size);
// Reads the bytes as a JSON document; a document read is written, read
// again, and its second writing must equal the first.
int json_reader_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Fuzz
