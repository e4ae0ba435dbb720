#include "qel/core/utils.h"
#include "qel/core/strings.h"

#include "qel/core/signature.h"
#include "qel/platform/crt.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Qel {

bool parse_uri_address(StrAsc& address, uint16& port, const StrAsc& text) {
  address.clear();
  port = 0;
  std::string token;
  int state = 0;
  const char* p = text.storage();
  const char* end = p + text.length();
  bool done = false;
  while (p < end && !done) {
    const char c = *p;
    const auto uc = static_cast<unsigned char>(c);
    switch (state) {
      case 0:
        if (c == '[') {
          state = 1;
          ++p;
        } else {
          state = 4;
        }
        continue;
      case 1:
        if (c == ']')
          state = 2;
        else
          address.append(c);
        break;
      case 2:
        if (c == ':')
          state = 3;
        else
          done = true;
        break;
      case 3:
        if (std::isdigit(uc))
          token.push_back(c);
        else
          done = true;
        break;
      case 4:
        if (c == ':') {
          token.push_back(c);
          state = 5;
        } else if (std::isspace(uc)) {
          done = true;
        } else {
          address.append(c);
        }
        break;
      case 5:
        if (std::isdigit(uc)) {
          token.push_back(c);
        } else if (c == ':') {
          address.append(token.data(), uint32(token.size()));
          address.append(c);
          token.clear();
          state = 6;
        } else {
          done = true;
        }
        break;
      case 6:
        if (std::isxdigit(uc) || c == ':' || c == '.')
          address.append(c);
        else
          done = true;
        break;
    }
    if (!done) ++p;
  }
  if (!token.empty() && token[0] == ':') token.erase(0, 1);
  if (token.empty()) return true;
  errno = 0;
  const uint32 value = qel::platform::crt::strtoul32(token.c_str(), nullptr, 10);
  if (errno == ERANGE || value > 65535) return false;
  port = uint16(value);
  return true;
}

StrAsc get_uri_address(const StrAsc& text) {
  StrAsc address;
  uint16 port;
  parse_uri_address(address, port, text);
  return address;
}

uint16 get_uri_port(const StrAsc& text) {
  StrAsc address;
  uint16 port;
  if (!parse_uri_address(address, port, text)) throw std::invalid_argument("invalid port number");
  return port == 0 ? default_server_port : port;
}

namespace {

struct MimeEntry {
  const char* extension;
  const char* type;
};

const MimeEntry mime_table[] = {
    {"htm", "text/html; charset=utf-8"}, {"html", "text/html; charset=utf-8"},
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"jpe", "image/jpeg"},
    {"png", "image/png"}, {"gif", "image/gif"}, {"bmp", "image/bmp"},
    {"tif", "image/tiff"}, {"tiff", "image/tiff"}, {"pdf", "application/pdf"},
    {"swf", "application/x-shockwave-flash"},
    {"mp3", "audio/mpeg"}, {"mpga", "audio/mpeg"}, {"mp2", "audio/mpeg"}, {"kar", "audio/mpeg"},
    {"mid", "audio/midi"}, {"midi", "audio/midi"}, {"wav", "audio/x-wav"}, {"ogg", "audio/ogg"},
    {"au", "audio/basic"}, {"snd", "audio/basic"},
    {"aif", "audio/x-aiff"}, {"aifc", "audio/x-aiff"}, {"aiff", "audio/x-aiff"},
    {"xml", "application/xml"}, {"css", "text/css"}, {"js", "application/javascript"},
    {"json", "application/json"}, {"ico", "image/vnd.microsoft.icon"},
    {"jar", "application/x-java-archive"}, {"jnlp", "application/java-jnlp-file"},
    {"class", "application/octet-stream"},
    {"mpeg", "video/mp4v-es"}, {"mpg", "video/mp4v-es"}, {"mpe", "video/mp4v-es"},
    {"qt", "video/quicktime"}, {"mov", "video/quicktime"}, {"mxu", "video/vnd.mpegurl"},
    {"flv", "video/x-flv"}, {"mp4", "video/mp4"}, {"m4v", "video/mp4"}, {"ogv", "video/ogg"},
    {"webm", "video/webm"}, {"avi", "video/avi"}, {"txt", "text/plain"},
    {"svg", "image/svg+xml"}, {"svge", "image/svg+xml"},
    {"", ""},
};

}  // namespace

std::pair<StrAsc, StrAsc> get_mime_type(const StrAsc& file_name) {
  std::pair<StrAsc, StrAsc> result(StrAsc("application/octet-stream"), StrAsc());
  const uint32 dot = file_name.rfind(".", 1, file_name.length());
  if (dot >= file_name.length()) return result;
  StrAsc extension = file_name.sub_str(dot + 1);
  if (extension == "gz" || extension == "jgz") {
    result.second = "gzip";
    const uint32 before = dot == 0 ? file_name.length() : file_name.rfind(".", 1, dot);
    extension = before < dot ? file_name.sub_str(before + 1, dot - before - 1) : StrAsc();
  }
  for (const MimeEntry* entry = mime_table; entry->extension[0] != 0; ++entry) {
    if (extension == entry->extension) {
      result.first = entry->type;
      break;
    }
  }
  return result;
}

bool wildcard_match(const StrAsc& text, const StrAsc& pattern) {
  // Folding keeps every byte position.
  const std::string folded_text = Qel::fold_case(text.view());
  const std::string folded_pattern = Qel::fold_case(pattern.view());
  const char* t = folded_text.data();
  const char* p = folded_pattern.data();
  const uint32 tn = text.length();
  const uint32 pn = pattern.length();
  uint32 i = 0;
  uint32 j = 0;
  bool star_remembered = false;
  uint32 star = 0;
  while (i < tn && j < pn) {
    if (p[j] == '*') {
      if (j + 1 == pn) {
        i = tn;
        j = pn;
        break;
      }
      if (t[i] == p[j + 1]) {
        star = j;
        star_remembered = true;
        j += 2;
      }
      ++i;
    } else if (p[j] == '?' || p[j] == t[i]) {
      ++i;
      ++j;
    } else if (star_remembered) {
      j = star;
      star_remembered = false;
    } else {
      return false;
    }
  }
  while (j < pn && p[j] == '*') ++j;
  return i == tn && j == pn;
}

bool is_valid_wep_password(const StrAsc& text) {
  const uint32 n = text.length();
  bool all_hex = true;
  for (uint32 i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text.storage()[i]);
    if (c < 0x20 || c > 0x7E) return false;
    if (!std::isxdigit(c)) all_hex = false;
  }
  if (n == 5 || n == 13) return true;
  return all_hex && (n == 10 || n == 26);
}

bool is_date_time_text(const char* text) {
  struct Field {
    uint32 max_digits;
    uint32 max_value;  // 0: no limit
    const char* ends;
  };
  static const Field fields[] = {
      {4, 0, "-"}, {2, 12, "-"}, {2, 31, " T"}, {2, 24, ":"}, {2, 59, ":"}, {2, 59, "."},
  };
  if (text == nullptr) return false;
  uint32 field = 0;
  std::string digits;
  for (const char* p = text; *p != 0; ++p) {
    const char c = *p;
    const Field& f = fields[field];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
      if (digits.size() > f.max_digits) return false;
      continue;
    }
    if (std::strchr(f.ends, c) == nullptr) return false;
    if (field > 0 && digits.empty()) return false;
    if (f.max_value != 0 && uint32(std::atoi(digits.c_str())) > f.max_value) return false;
    digits.clear();
    if (++field == 6) return true;
  }
  return field >= 3;
}

uint32 reverse_byte_order(void* buffer, uint32 length) {
  auto* b = static_cast<uint8*>(buffer);
  for (uint32 i = 0; i < length / 2; ++i) {
    const uint8 t = b[i];
    b[i] = b[length - 1 - i];
    b[length - 1 - i] = t;
  }
  return length / 2;
}

uint16 crc16_ccitt(const uint8* data, uint32 length, uint16 crc) {
  static const auto table = [] {
    struct Table {
      uint16 entries[256];
    } t{};
    for (uint32 i = 0; i < 256; ++i) {
      uint16 value = uint16(i << 8);
      for (int bit = 0; bit < 8; ++bit) value = uint16((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
      t.entries[i] = value;
    }
    return t;
  }();
  for (uint32 i = 0; i < length; ++i) crc = uint16((crc << 8) ^ table.entries[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

uint32 crc32(const void* data, uint32 length, uint32 previous) {
  static const uint32 table[16] = {
      0x00000000, 0x1DB71064, 0x3B6E20C8, 0x26D930AC, 0x76DC4190, 0x6B6B51F4, 0x4DB26158, 0x5005713C,
      0xEDB88320, 0xF00F9344, 0xD6D6A3E8, 0xCB61B38C, 0x9B64C2B0, 0x86D3D2D4, 0xA00AE278, 0xBDBDF21C};
  if (length == 0) return previous;
  const auto* b = static_cast<const uint8*>(data);
  uint32 crc = ~previous;
  for (uint32 i = 0; i < length; ++i) {
    crc ^= b[i];
    crc = (crc >> 4) ^ table[crc & 0x0F];
    crc = (crc >> 4) ^ table[crc & 0x0F];
  }
  return ~crc;
}

uint32 byte_sum(const uint8* data, uint32 length, uint32 mask) {
  uint32 sum = 0;
  for (uint32 i = 0; i < length; ++i) sum += data[i];
  return sum & mask;
}

uint16 scramble_bytes(StrBin& out, const uint8* data, uint32 length, uint16 seed) {
  out.clear();
  uint8 h = uint8(seed >> 8);
  uint8 l = uint8(seed & 0xFF);
  out.reserve(length);
  for (uint32 i = 0; i < length; ++i) {
    const uint8 k = uint8(uint8((h << 1) | (h >> 7)) + l);
    out.append(uint8(data[i] ^ k));
    l = h;
    h = k;
  }
  return uint16(l * 256 + h);
}

bool has_trailing_signature(const uint8* data, uint32 length) {
  if (length < 2) return false;
  const uint16 stored = uint16((data[length - 2] << 8) | data[length - 1]);
  return calc_signature(data, length - 2, 0xAAAA) == stored;
}

uint32 find_bytes(const uint8* data, uint32 length, const uint8* pattern, uint32 pattern_length) {
  if (length == 0 || pattern_length == 0 || pattern_length >= length) return length;
  for (uint32 i = 0; i + pattern_length <= length; ++i)
    if (std::memcmp(data + i, pattern, pattern_length) == 0) return i;
  return length;
}

StrAsc& make_uuid_text(StrAsc& out) {
  boost::uuids::random_generator generator;
  out = boost::uuids::to_string(generator()).c_str();
  return out;
}

}  // namespace Qel
