// Wide streams over an element's attribute value or character data: the
// input streams read the text in the classic locale, the output streams
// append to it.
#pragma once

#include <locale>
#include <streambuf>

#include "qel/core/streams.h"
#include "qel/xml/element.h"

namespace Qel::Xml {

// Reads an attribute's value (a missing attribute is added empty first).
class IAttributeStream : public Qel::IBuffStreamw {
public:
  IAttributeStream(Element& element, const StrUni& name, const StrUni& ns = StrUni())
      : Qel::IBuffStreamw(element.get_attr_wstr(name, ns).storage(),
                          element.get_attr_wstr(name, ns).length()) {
    imbue(std::locale::classic());
  }
};

// Reads an element's character data.
class IElementStream : public Qel::IBuffStreamw {
public:
  explicit IElementStream(Element& element)
      : Qel::IBuffStreamw(element.get_cdata().storage(), element.get_cdata().length()) {
    imbue(std::locale::classic());
  }
};

// A stream buffer without storage that appends every character to a text.
class OTextBuff : public std::wstreambuf {
public:
  explicit OTextBuff(StrUni& target) : target_(target) {}

protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const wchar_t* s, std::streamsize n) override;

private:
  StrUni& target_;
};

// Appends to an attribute's value (a missing attribute is added).
class OAttributeBuff : public OTextBuff {
public:
  OAttributeBuff(Element& element, const StrUni& name, const StrUni& ns = StrUni())
      : OTextBuff(element.get_attr_wstr(name, ns)), element_(&element) {}

private:
  [[maybe_unused]] Element* element_;
};

// Appends to an element's character data.
class OElementBuff : public OTextBuff {
public:
  explicit OElementBuff(Element& element) : OTextBuff(element.get_cdata()), element_(&element) {}

private:
  [[maybe_unused]] Element* element_;
};

namespace Detail {
template <class Buff>
struct BuffHolder {
  template <class... Args>
  explicit BuffHolder(Args&&... args) : buff(std::forward<Args>(args)...) {}
  Buff buff;
};
}  // namespace Detail

class OAttributeStream : private Detail::BuffHolder<OAttributeBuff>, public std::wostream {
public:
  OAttributeStream(Element& element, const StrUni& name, const StrUni& ns = StrUni())
      : BuffHolder(element, name, ns), std::wostream(&buff) {
    imbue(std::locale::classic());
  }
};

class OElementStream : private Detail::BuffHolder<OElementBuff>, public std::wostream {
public:
  explicit OElementStream(Element& element) : BuffHolder(element), std::wostream(&buff) {
    imbue(std::locale::classic());
  }
};

}  // namespace Qel::Xml
