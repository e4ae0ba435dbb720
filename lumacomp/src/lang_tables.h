// The constant tables of the language: instructions, functions and
// operators, predefined constants and the built-in Status table.
#pragma once

#include <cstdint>

namespace lumacomp {

struct InstructionRow {
    const char* name;
    const char* params;  // parameter-type codes, comma separated
};
// Rows 0 to 94; rows 0 and 94 have an empty name and mark the ends.
constexpr int kInstructionRows = 95;
constexpr int kLastInstruction = 93;
extern const InstructionRow kInstructions[kInstructionRows];

// Instruction numbers used by name in the compiler.
enum Instr : unsigned {
    kInScan = 1, kInCall = 2, kInExpression = 3, kInIf = 4, kInWhile = 5, kInBeginProg = 6,
    kInEndProg = 7, kInConst = 8, kInSelect = 9, kInCase = 10, kInDo = 11, kInLoop = 12,
    kInElse = 13, kInSdi12Recorder = 24, kInTotalize = 25, kInETo = 32, kInEToDaily = 33, kInAlias = 34,
    kInFieldNames = 35, kInUnits = 36, kInDim = 40, kInPublic = 41, kInFor = 42, kInNext = 43,
    kInEnd = 44, kInEndIf = 45, kInEndSelect = 46, kInElseIf = 47, kInWend = 48,
    kInCallTable = 49, kInDataTable = 50, kInDataInterval = 51, kInNextScan = 52,
    kInEndTable = 53, kInResetTable = 54, kInSub = 55, kInEndSub = 56, kInExitSub = 57,
    kInExitDo = 58, kInExitFor = 59, kInExit = 60, kInStationName = 68,
    kInInterruptSequence = 88,
};

// Expression lexer tokens.
enum Tok : int {
    kTokLParen = 256, kTokRParen = 257, kTokEq = 258, kTokPlus = 259, kTokMinus = 260,
    kTokMul = 261, kTokDiv = 262, kTokMod = 263, kTokOr = 264, kTokXor = 265, kTokAnd = 266,
    kTokNot = 267, kTokGt = 268, kTokLt = 269, kTokNumber = 270, kTokLe = 271, kTokGe = 272,
    kTokNe = 273, kTokEnd = 274, kTokSkip = 278, kTokName = 281, kTokComma = 287,
    kTokPoint = 288, kTokFunction = 295, kTokVariable = 296, kTokEqv = 299, kTokImp = 300,
    kTokIs = 301, kTokTo = 302, kTokTableField = 303, kTokPower = 304,
};

enum SpecialRule : uint32_t { kRuleNone = 0, kRuleIfTime = 1, kRuleTimeUntil = 2, kRuleHyperbolic = 3 };

struct FunctionRow {
    const char* name;
    uint16_t number;
    uint16_t token;
    uint32_t args;
    uint32_t rule;
};
constexpr int kFunctionRows = 35;
extern const FunctionRow kFunctions[kFunctionRows];

// Function numbers.
enum Fn : int {
    kFnSin = 1, kFnCos = 2, kFnExp = 3, kFnInt = 4, kFnAbs = 5, kFnSqr = 6, kFnLog = 7,
    kFnAtn = 8, kFnSgn = 9, kFnTan = 10, kFnRandomize = 11, kFnRnd = 12, kFnFrac = 13,
    kFnFix = 14, kFnAsin = 15, kFnAtn2 = 16, kFnAcos = 17, kFnLog10 = 18, kFnSinh = 19,
    kFnTanh = 20, kFnCosh = 21, kFnIif = 22, kFnIfTime = 23, kFnTimeUntil = 24, kFnRound = 25,
};

struct PredefinedConstant {
    const char* name;
    float value;
};
constexpr int kPredefinedConstants = 34;
extern const PredefinedConstant kConstants[kPredefinedConstants];

// Keyword numbers of END, EXIT and NEXT.
enum Keyword : uint32_t { kKwIf = 0, kKwSub = 3, kKwProg = 4, kKwTable = 5, kKwScan = 6,
                          kKwDo = 7, kKwFor = 8, kKwOther = 10 };

struct StatusField {
    const char* name;
    uint8_t type;  // bit 7: read-only
    uint32_t count;
};
constexpr int kStatusFields = 24;
extern const StatusField kStatus[kStatusFields];

// Bytes per element of each data type code.
extern const uint8_t kTypeSize[25];

// Names of the processing numbers 0 to 10 (8 has none).
extern const char* const kProcessingNames[11];

}  // namespace lumacomp
