// Fuzz entry points of the device-configuration readers: each takes one input
// and aborts only when a property that must hold for every input is broken
// (bad input itself must just be refused with an exception).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qel::Devorra::Fuzz {

// The first pass over a description file (header up to the first catalogue).
int description_header_one_input(const uint8_t* data, size_t size);
// A whole description from memory: header, element tree and catalogues.
int description_one_input(const uint8_t* data, size_t size);
// A setting-catalog element.
int catalog_one_input(const uint8_t* data, size_t size);
// An include file's document.
int include_one_input(const uint8_t* data, size_t size);
// The bytes as the value of every setting of sim-all.dd: a value read is
// written, read again and must write the same bytes.
int binary_one_input(const uint8_t* data, size_t size);
// The bytes as the text of every setting of sim-all.dd (Setting::input, both
// forms): a text read is written as bytes, read and written again unchanged.
int text_one_input(const uint8_t* data, size_t size);

// The bytes as a run of device replies (each: a type selector byte for
// 143 to 147, a length byte, the body) answering, one by one, the commands
// of a settings manager over sim-all.dd (load, then a commit of every
// setting), of a setting poller and of a control transaction. Every command
// must be answered by a reply of the input: nothing may loop on its own.
int replies_one_input(const uint8_t* data, size_t size);

// The bytes as a configuration summary file over the library of
// tests/data/summaries: a summary that reads is written and must read again.
int summary_one_input(const uint8_t* data, size_t size);

}  // namespace Qel::Devorra::Fuzz
