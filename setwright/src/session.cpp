#include "setwright/session.h"

#include "qel/core/command_line.h"
#include "qel/platform/codepage.h"
#include "qel/platform/instance.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <ostream>
#include <stdexcept>

namespace {

const char* const session_option_names[] = {"server-address", "server-port", "user-name",
                                            "password",       "station",     "write-strings"};

std::string session_utf8(const StrUni& text) { return text.to_utf8().to_string(); }

std::string session_hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string session_unhex(const std::string& text) {
  if (text.size() % 2 != 0) throw std::invalid_argument("invalid protected password");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(text[i]));
    const int lo = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(text[i + 1]));
    if (hi < 0 || lo < 0) throw std::invalid_argument("invalid protected password");
    out += char(hi * 16 + lo);
  }
  return out;
}

// The value's leading decimal digits ("12abc" is 12); none, or a value of
// 0, is no port. A value beyond 65535 is refused rather than cut to its low
// 16 bits, which would name another port.
uint16 session_port(const std::string& text) {
  uint32 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<uint32>(value * 10 + uint32(c - '0'), 65536);
  }
  if (value == 0 || value > 65535) throw std::invalid_argument("invalid server port");
  return uint16(value);
}

}  // namespace

Session::Session(const std::string& text, Form form) {
  Qel::CommandLine parser;
  for (const char* option : session_option_names) parser.add_expected_option(option);
  parser.parse_command_line(text.c_str());
  const bool encoded = form == Form::hand_over;
  auto value_of = [&](const char* option, std::string& out) {
    StrAsc raw;
    if (!parser.get_option_value(option, raw)) return false;
    out = encoded ? SessionText::decode_value(raw.to_string()) : raw.to_string();
    return true;
  };
  std::string value;
  if (value_of("server-address", value)) server_address = StrAsc(value);
  if (value_of("server-port", value)) server_port = session_port(value);
  if (value_of("user-name", value)) user_name = StrUni(StrAsc(value));
  if (value_of("password", value)) {
    if (encoded && !value.empty()) {
      std::string plain, error;
      if (!qel::platform::unprotect_user_data(session_unhex(value), plain, &error))
        throw std::invalid_argument(error);
      value = std::move(plain);
    }
    password = StrUni(StrAsc(value));
  }
  if (value_of("station", value)) station = StrUni(StrAsc(value));
  if (value_of("write-strings", value)) {
    write_strings = true;
    strings_dir = StrAsc(value);
  }
  name = server_address;
  name.append('_');
  name.append(station.to_utf8());
}

void Session::write(std::ostream& out) const {
  std::string line = "--server-address={" + SessionText::encode_value(server_address.to_string()) + "} " +
                     "--server-port=" + std::to_string(server_port) + " --station={" +
                     SessionText::encode_value(session_utf8(station)) + "}";
  if (!user_name.empty()) line += " --user-name={" + SessionText::encode_value(session_utf8(user_name)) + "}";
  if (!password.empty()) {
    std::string sealed, error;
    if (!qel::platform::protect_user_data(session_utf8(password), sealed, &error))
      throw std::invalid_argument("cannot protect the password: " + error);
    line += " --password={" + session_hex(sealed) + "}";
  }
  // The hand-over file's lines end with carriage return and line feed.
  out << line << "\r\n";
  out.flush();
}

namespace SessionText {

std::string encode_value(const std::string& value) {
  std::string out;
  for (unsigned char c : value) {
    if (c == 0) throw std::invalid_argument("a value holds a NUL character");
    // Bytes from 0x80 are escaped as well: the line is read as UTF-8 only
    // when all of it is UTF-8, so one field's raw byte would change how
    // every other field's characters are read.
    if (c == '%' || c == '{' || c == '}' || c == '"' || c == '#' || c < 0x20 || c >= 0x7F) {
      qel::platform::codepage::append_percent_escaped(out, c);
    } else {
      out += char(c);
    }
  }
  return out;
}

std::string decode_value(const std::string& value) {
  // In a value that decodes, every "%00" is an escape: a NUL is refused.
  std::optional<std::string> out = qel::platform::codepage::percent_decode(value);
  if (!out || value.find("%00") != std::string::npos) throw std::invalid_argument("invalid encoded value");
  return *out;
}

}  // namespace SessionText
