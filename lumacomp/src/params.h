// Parameter access for the instruction handlers: finds each parameter's words
// in a statement record from the instruction's parameter-type list, never
// reading beyond the record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "compiler.h"

namespace lumacomp {

class Params {
public:
    explicit Params(const Stmt& s);
    // Parameter word n (1-based); kAbsent when the record does not hold it.
    uint32_t word(int n) const;
    int32_t value(int n) const { return int32_t(word(n)); }
    uint16_t raw(int n) const { return uint16_t(word(n)); }
    uint8_t arrayFlag(int n) const { return (word(n) & kArrayFlag) != 0 && word(n) != kAbsent ? 1 : 0; }
    // Text parameter n; empty when the record does not hold it.
    std::string text(int n) const;
    const Stmt& stmt() const { return s_; }

private:
    const Stmt& s_;
    std::vector<uint32_t> at_;  // word index of each parameter
};

// Little-endian and big-endian stores into a record buffer.
inline void st16(std::vector<uint8_t>& r, std::size_t at, uint32_t v) {
    r[at] = uint8_t(v);
    r[at + 1] = uint8_t(v >> 8);
}
inline void st16be(std::vector<uint8_t>& r, std::size_t at, uint32_t v) {
    r[at] = uint8_t(v >> 8);
    r[at + 1] = uint8_t(v);
}
// A record of `size` zero bytes headed by operation code `op`.
inline std::vector<uint8_t> record(uint16_t op, std::size_t size) {
    std::vector<uint8_t> r(size, 0);
    st16(r, 0, op);
    return r;
}

}  // namespace lumacomp
