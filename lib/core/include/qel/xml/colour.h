// A 32-bit colour: bits 0-7 blue, 8-15 green, 16-23 red, 24-31 alpha.
#pragma once

#include <cstdint>
#include <string>

namespace Qel {

struct Colour {
  uint32_t value = 0;

  Colour() = default;
  explicit Colour(uint32_t v) : value(v) {}
  static Colour rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return Colour((uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
  }
  uint8_t red() const { return uint8_t(value >> 16); }
  uint8_t green() const { return uint8_t(value >> 8); }
  uint8_t blue() const { return uint8_t(value); }
  uint8_t alpha() const { return uint8_t(value >> 24); }
  bool operator==(const Colour& o) const { return value == o.value; }

  // Reads the text forms RGBA(r,g,b,a), a decimal colour reference and 0xRRGGBB.
  static Colour from_text(const std::u16string& text);
  static Colour from_text(const std::string& text);
  // RGBA(r,g,b,alpha/255 with 7 significant digits)
  std::string to_text() const;
};

}  // namespace Qel
