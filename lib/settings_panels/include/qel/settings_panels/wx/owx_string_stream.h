// A narrow output stream whose UTF-8 output lands in a toolkit string.
#pragma once

#include <wx/string.h>

#include <ostream>
#include <streambuf>

class OwxStringStreamBuffer : public std::streambuf {
public:
  explicit OwxStringStreamBuffer(const wxString& initial) : text(initial) {}
  wxString text;

protected:
  // Each block is decoded from UTF-8 (a pair of UTF-16 halves becomes one
  // character); a lone byte is appended as the character of that code.
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;
};

class OwxStringStream : public std::ostream {
public:
  explicit OwxStringStream(const wxString& initial = wxString()) : std::ostream(nullptr), buffer(initial) {
    rdbuf(&buffer);
  }
  const wxString& str() const { return buffer.text; }

private:
  OwxStringStreamBuffer buffer;
};
