// Opcodes of the logger's expression stack machine.
#pragma once

#include <bit>
#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

namespace lumacomp {

enum Op : uint16_t {
    kOpCall = 3, kOpAdd = 5, kOpSub = 6, kOpMul = 7, kOpDiv = 8, kOpMod = 9, kOpNeg = 10,
    kOpOr = 11, kOpXor = 12, kOpAnd = 13, kOpNot = 14, kOpGt = 15, kOpGe = 16, kOpNe = 17,
    kOpLe = 18, kOpLt = 19, kOpEq = 20, kOpPushConst = 35, kOpPushVar = 36, kOpPushWord = 37,
    kOpPushPool = 38, kOpEnd = 39, kOpConstIs = 40, kOpEqv = 42, kOpImp = 43,
    kOpSelectValue = 44, kOpTo = 45, kOpPushElem = 46, kOpStoreVar = 47, kOpStoreElem = 48,
    kOpVarIs = 49, kOpElemIs = 50, kOpField = 57, kOpCaseEq = 58, kOpPower = 59,
    kOpFieldName = 60,
};

constexpr std::size_t kFieldNameWords = 14;  // 28 bytes

// Operand words that follow an opcode.
inline std::size_t operandWords(uint16_t op) {
    switch (op) {
    case kOpCall: case kOpPushConst: case kOpPushPool: case kOpConstIs: case kOpField: return 2;
    case kOpPushVar: case kOpPushWord: case kOpPushElem: case kOpStoreVar: case kOpStoreElem:
    case kOpVarIs: case kOpElemIs: return 1;
    case kOpFieldName: return kFieldNameWords;
    default: return 0;
    }
}

// The table field name that follows the unresolved-field opcode at `at`.
inline std::string fieldNameAt(const std::vector<uint16_t>& code, std::size_t at) {
    std::string name;
    for (std::size_t k = 0; k < kFieldNameWords && at + 1 + k < code.size(); ++k) {
        const uint16_t w = code[at + 1 + k];
        for (const char c : {char(w & 0xFF), char(w >> 8)}) {
            if (c == '\0') return name;
            name += c;
        }
    }
    return name;
}

// Opcodes after which an expression's code ends.
inline bool endsCode(uint16_t op) {
    return op == kOpEnd || op == kOpConstIs || op == kOpVarIs || op == kOpElemIs;
}

inline float wordsToFloat(uint16_t lo, uint16_t hi) {
    return std::bit_cast<float>(uint32_t(lo) | (uint32_t(hi) << 16));
}

}  // namespace lumacomp
