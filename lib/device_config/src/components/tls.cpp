#include "qel/device_config/components/tls.h"
#include "qel/core/strings.h"

#include "../text_util.h"
#include "qel/core/base64.h"
#include "qel/core/string_context.h"
#include "qel/xml/element.h"

#include <ostream>
#include <sstream>
#include <stdexcept>

namespace Qel::Devorra::SettingComp {

namespace {

constexpr const char* begin_certificate = "-----BEGIN CERTIFICATE-----";
constexpr const char* end_certificate = "-----END CERTIFICATE-----";

struct KeyLabel {
  const char* begin;
  const char* end;
};
constexpr KeyLabel key_labels[] = {
    {"-----BEGIN RSA PRIVATE KEY-----", "-----END RSA PRIVATE KEY-----"},
    {"-----BEGIN PRIVATE KEY-----", "-----END PRIVATE KEY-----"},
    {"-----BEGIN ENCRYPTED PRIVATE KEY-----", "-----END ENCRYPTED PRIVATE KEY-----"},
};

const Qel::LocalStringLoader& key_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "the PEM file has missing footer", "", false},
      {2, "the PEM file is missing the encryption specification", "", false},
      {3, "the encryption specified is not supported by this device", "", false},
      {4, "an RSA private key PEM file not specified", "", false},
      {0, nullptr, nullptr, false}};
  static const Qel::LocalStringLoader strings("mirextools", "1.23", "Qel::Devorra::SettingComp::TlsKey", table);
  return strings;
}

const Qel::LocalStringLoader& certificate_strings() {
  static const Qel::LocalStringLoader::DefaultString table[] = {
      {1, "a certificate was begun but not finished", "", false},
      {2, "wrong type of PEM file", "", false},
      {3, "certificates must be PEM encoded", "", false},
      {0, nullptr, nullptr, false}};
  static const Qel::LocalStringLoader strings("mirextools", "1.23", "Qel::Devorra::SettingComp::TlsCertificate",
                                              table);
  return strings;
}

// Registered at start-up, so that every string file written lists these texts.
const Qel::StringContextAtStart key_strings_at_start(key_strings);
const Qel::StringContextAtStart certificate_strings_at_start(certificate_strings);

// The 2-byte length of a block; blocks that do not fit are refused.
uint16_t block_length(size_t n, const std::string& name) {
  if (n > 0xFFFF) throw std::out_of_range(name);
  return uint16_t(n);
}

}  // namespace

CompHandle TlsKeyDesc::make_component(DescHandle& self, CompHandle&) { return CompHandle(new TlsKey(self)); }

CompHandle TlsCertificateDesc::make_component(DescHandle& self, CompHandle&) {
  return CompHandle(new TlsCertificate(self));
}

void TlsCertificateDesc::read(Xml::Element& element, const std::string& folder) {
  requires_der = Detail::attr_bool(element, "requires-der", false);
  DescBase::read(element, folder);
}

// Key.

void TlsKey::read(MessageHandle& message) {
  Message& m = *message.operator->();
  const uint16_t n = m.read_uint2();
  std::vector<uint8_t> bytes;
  m.read_bytes(bytes, n, false);
  value.assign(bytes.begin(), bytes.end());
}

void TlsKey::write(MessageHandle& message) {
  Message& m = *message.operator->();
  m.write_uint2(block_length(value.size(), get_name()));
  m.write_bytes(value.data(), uint32_t(value.size()));
}

void TlsKey::format(std::ostream& out, bool) { out << value; }

void TlsKey::input(std::istream& in, bool) {
  const auto fail = [] { throw std::invalid_argument(key_strings()[1].to_string()); };
  constexpr int eof = std::char_traits<char>::eof();
  std::streambuf* b = in.rdbuf();
  if (!Detail::skip_space(in)) {
    value.clear();
    changed = true;
    return;
  }
  if (b->sgetc() != '-') fail();
  std::string key;
  std::string boundary;
  const KeyLabel* label = nullptr;
  // BEGIN line.
  while (true) {
    const int c = b->sbumpc();
    if (c == eof) fail();
    key += char(c);
    if (c == '\r' || c == '\n') break;
    boundary += char(c);
  }
  for (const KeyLabel& l : key_labels)
    if (Qel::same_ignoring_case(boundary, l.begin)) label = &l;
  if (label == nullptr) fail();
  // Body up to a hyphen at the start of a line.
  char last = key.back();
  while (true) {
    const int c = b->sbumpc();
    if (c == eof) fail();
    key += char(c);
    if (c == '-' && (last == '\r' || last == '\n')) break;
    last = char(c);
  }
  // END line.
  boundary = "-";
  while (true) {
    const int c = b->sbumpc();
    if (c == eof) {
      in.setstate(std::ios::eofbit);
      break;
    }
    key += char(c);
    if (c == '\r' || c == '\n') break;
    boundary += char(c);
  }
  if (!Qel::same_ignoring_case(boundary, label->end)) fail();
  value = std::move(key);
  changed = true;
}

void TlsKey::set_str(const std::string& text, bool) {
  std::istringstream in(text);
  input(in, false);
}

void TlsKey::copy(CompBase& other) {
  if (auto* key = dynamic_cast<TlsKey*>(&other)) value = key->value;
}

// Certificates.

TlsCertificate::TlsCertificate(const DescHandle& description) : CompBase(description), desc(description) {}

void TlsCertificate::read_pem(const std::string& text) {
  certificates.clear();
  size_t position = 0;
  while (true) {
    const size_t begin = text.find(begin_certificate, position);
    if (begin == std::string::npos) break;
    const size_t body = begin + std::char_traits<char>::length(begin_certificate);
    const size_t end = text.find(end_certificate, body);
    if (end == std::string::npos) throw std::invalid_argument(certificate_strings()[1].to_string());
    StrBin der;
    Qel::decode_base64(der, text.data() + body, uint32_t(end - body));
    certificates.push_back(std::move(der));
    position = end + std::char_traits<char>::length(end_certificate);
  }
  if (certificates.empty() && !text.empty()) {
    const bool other_pem = text.find("-----BEGIN") != std::string::npos;
    throw std::invalid_argument(certificate_strings()[other_pem ? 2 : 3].to_string());
  }
}

void TlsCertificate::read(MessageHandle& message) {
  Message& m = *message.operator->();
  certificates.clear();
  uint16_t n = m.read_uint2();
  while (n != 0) {
    std::vector<uint8_t> bytes;
    m.read_bytes(bytes, n, false);
    const std::string block(bytes.begin(), bytes.end());
    if (block.find(begin_certificate) != std::string::npos) {
      read_pem(block);
      return;
    }
    certificates.emplace_back(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()));
    if (m.bytes_left() < 2) return;
    n = m.read_uint2();
  }
}

void TlsCertificate::write(MessageHandle& message) {
  Message& m = *message.operator->();
  if (desc->requires_der) {
    for (const StrBin& der : certificates) block_length(der.length(), get_name());
    for (const StrBin& der : certificates) {
      m.write_uint2(uint16_t(der.length()));
      m.write_bytes(der.storage(), der.length());
    }
  } else {
    const std::string text = get_str();
    if (!text.empty()) {
      m.write_uint2(block_length(text.size(), get_name()));
      m.write_bytes(text.data(), uint32_t(text.size()));
    }
  }
  m.write_uint2(0);
}

void TlsCertificate::format(std::ostream& out, bool) {
  for (const StrBin& der : certificates) {
    out << begin_certificate << '\n';
    Qel::encode_base64(out, der.storage(), der.length(), true);
    out << '\n' << end_certificate << '\n';
  }
}

std::string TlsCertificate::get_str() {
  std::ostringstream out;
  format(out, false);
  return out.str();
}

void TlsCertificate::input(std::istream& in, bool) {
  read_pem(Detail::read_all(in));
  changed = true;
}

void TlsCertificate::set_str(const std::string& text, bool) {
  std::istringstream in(text);
  input(in, false);
}

void TlsCertificate::copy(CompBase& other) {
  auto* o = dynamic_cast<TlsCertificate*>(&other);
  if (o != nullptr && o != this) certificates = o->certificates;
}

}  // namespace Qel::Devorra::SettingComp
