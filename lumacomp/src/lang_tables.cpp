#include "lang_tables.h"

namespace lumacomp {

const InstructionRow kInstructions[kInstructionRows] = {
    {"", ""},
    {"Scan", "1,1"}, {"Call", "6"}, {"Expression", "7"}, {"If", "7"}, {"WHILE", "7"},
    {"BEGINPROG", ""}, {"ENDPROG", ""}, {"CONST", ""}, {"SELECT", "7"}, {"CASE", "7"},
    {"Do", "4,7"}, {"Loop", "4,7"}, {"Else", "4,7"}, {"VoltSe", "8,1,1,2,2"},
    {"ExDelSE", "8,1,1,1,1,1,2,2"}, {"ThermSX301", "8,1,1,1,2,2"}, {"PanelTemp", "8"},
    {"Battery", "8"}, {"PeriodAvg", "8,1,1,1,1,1,2,2"}, {"Pulsecount", "8,1,1,1,2,2"},
    {"SwBatt", "2"}, {"ExciteV", "1,1"}, {"ScanLEDOff", ""}, {"SDI12Recorder", "8,6,2,2"},
    {"Totalize", "1,11,2"}, {"Average", "1,11,2"}, {"Maximum", "1,11,2,1"},
    {"Minimum", "1,11,2,1"}, {"StdDev", "1,11,2"}, {"Sample", "1,11"},
    {"WindVector", "11,2,2,1,1"}, {"ETo", "11,11,11,11,2,2,2,2"},
    {"EToDaily", "11,11,11,11,2,2,2,2"}, {"Alias", ""}, {"FieldNames", "6"}, {"Units", "6"},
    {"PortGet", "8,1"}, {"PortSet", "1,2"}, {"Delay", "1,1"}, {"DIM", "9"}, {"PUBLIC", "10"},
    {"FOR", "3"}, {"NEXT", "17"}, {"End", "16"}, {"EndIf", ""}, {"EndSelect", ""},
    {"ElseIf", "7"}, {"WEND", ""}, {"CallTable", "6"}, {"DataTable", "6,2,1"},
    {"DataInterval", "1,1,1"}, {"NEXTSCAN", ""}, {"ENDTABLE", ""}, {"ResetTable", "6"},
    {"Sub", "12"}, {"EndSub", ""}, {"ExitSub", ""}, {"ExitDo", ""}, {"ExitFor", ""},
    {"Exit", "16"}, {"RectPolar", "2,2"}, {"RMSSpa", "8,1,8"}, {"StdDevSpa", "8,1,8"},
    {"MaxSpa", "8,1,8"}, {"MinSpa", "8,1,8"}, {"AvgSpa", "8,1,8"}, {"CovSpa", "8,1,1,2,8"},
    {"StationName", "6"}, {"Print", "18"}, {"Randomize", "2"}, {"ClockSet", "2"},
    {"RealTime", "8,4"}, {"SendGetData", "8,2,2,1,1,1,1"}, {"AnalogPortGet", "8,1"},
    {"AnalogPortSet", "1,2"}, {"ReadSendGetInfo", "8,1"}, {"SetValue", "8,8,2,6,1,1,1,1"},
    {"GetValue", "8,8,2,6,1,1,1,1"}, {"SetStatus", "6,2"}, {"RFPortTest", "8"},
    {"Ticker250ms", "2"}, {"GOESData", "8,6,2,1,1"}, {"GOESStatus", "8,1"},
    {"GOESSetup", "8,19,1,1,1,1,1,18"}, {"GOESGPS", "8,8"}, {"SerialInput", "8,1,1,6,4,4"},
    {"LoggerIdentify", "6,6"}, {"InterruptSequence", ""}, {"SDI12SensorSetup", "1,1,2,1"},
    {"SDI12SensorResponse", "8"}, {"SendData", "1,1,1,11"},
    {"ModBusMaster", "8,1,1,2,1,8,2,2,1,1"}, {"ModBusSlave", "1,1,2,8,2,4,4,4"},
    {"", ""},
};

const FunctionRow kFunctions[kFunctionRows] = {
    {"NOT", 0, kTokNot, 0, kRuleNone},  {"MOD", 0, kTokMod, 0, kRuleNone},
    {"OR", 0, kTokOr, 0, kRuleNone},    {"XOR", 0, kTokXor, 0, kRuleNone},
    {"AND", 0, kTokAnd, 0, kRuleNone},  {"IMP", 0, kTokImp, 0, kRuleNone},
    {"EQV", 0, kTokEqv, 0, kRuleNone},  {"IS", 0, kTokIs, 0, kRuleNone},
    {"TO", 0, kTokTo, 0, kRuleNone},
    {"SIN", kFnSin, kTokFunction, 1, kRuleNone},
    {"COS", kFnCos, kTokFunction, 1, kRuleNone},
    {"LOG", kFnLog, kTokFunction, 1, kRuleNone},
    {"LN", kFnLog, kTokFunction, 1, kRuleNone},
    {"SQR", kFnSqr, kTokFunction, 1, kRuleNone},
    {"EXP", kFnExp, kTokFunction, 1, kRuleNone},
    {"ABS", kFnAbs, kTokFunction, 1, kRuleNone},
    {"INT", kFnInt, kTokFunction, 1, kRuleNone},
    {"FRAC", kFnFrac, kTokFunction, 1, kRuleNone},
    {"SGN", kFnSgn, kTokFunction, 1, kRuleNone},
    {"ATN", kFnAtn, kTokFunction, 1, kRuleNone},
    {"TAN", kFnTan, kTokFunction, 1, kRuleNone},
    {"RANDOMIZE", kFnRandomize, kTokFunction, 1, kRuleNone},
    {"RND", kFnRnd, kTokFunction, 0, kRuleNone},
    {"FIX", kFnFix, kTokFunction, 1, kRuleNone},
    {"ASIN", kFnAsin, kTokFunction, 1, kRuleNone},
    {"ATN2", kFnAtn2, kTokFunction, 2, kRuleNone},
    {"ACOS", kFnAcos, kTokFunction, 1, kRuleNone},
    {"LOG10", kFnLog10, kTokFunction, 1, kRuleNone},
    {"SINH", kFnSinh, kTokFunction, 1, kRuleHyperbolic},
    {"TANH", kFnTanh, kTokFunction, 1, kRuleHyperbolic},
    {"COSH", kFnCosh, kTokFunction, 1, kRuleHyperbolic},
    {"IIF", kFnIif, kTokFunction, 3, kRuleNone},
    {"IFTIME", kFnIfTime, kTokFunction, 3, kRuleIfTime},
    {"TIMEUNTILTRANSMIT", kFnTimeUntil, kTokFunction, 1, kRuleTimeUntil},
    {"ROUND", kFnRound, kTokFunction, 2, kRuleNone},
};

const PredefinedConstant kConstants[kPredefinedConstants] = {
    {"While", 1},   {"Until", 0},  {"Select", 0},   {"Case", 2},    {"If", 0},
    {"SUB", 3},     {"PROG", 4},   {"TABLE", 5},    {"SCAN", 6},    {"DO", 7},
    {"FOR", 8},     {"TRUE", -1},  {"FALSE", 0},    {"P_LL", 0},    {"P_SW", 6},
    {"C1", 1},      {"C2", 2},     {"EX1", 1},      {"EX2", 2},     {"mv5000", 5000},
    {"mv2500", 2500}, {"mv0", 0},  {"usec", 0},     {"msec", 1},    {"sec", 2},
    {"min", 3},     {"hr", 4},     {"day", 5},      {"RF_ON", 0},   {"RFpinEn", 1},
    {"RF1_Sec", 2}, {"RF8_Sec", 3}, {"RF1S_LH", 4}, {"RF8S_LH", 5},
};

const StatusField kStatus[kStatusFields] = {
    {"OSversion", 0x80 | 11, 32}, {"OSDate", 0x80 | 11, 8}, {"OSSignature", 0x80 | 21, 1},
    {"ProgName", 0x80 | 11, 64},  {"ProgSig", 0x80 | 21, 1}, {"CalOffset", 24, 1},
    {"TrellanAddress", 21, 1},    {"RfInstalled", 21, 1},   {"RfNetAddr", 21, 1},
    {"RfAddress", 21, 1},         {"RfHopSeq", 21, 1},      {"RfPwrMode", 11, 8},
    {"Rf_ForceOn", 21, 1},        {"Rf_Protocol", 21, 1},   {"MaxTXPacket", 21, 1},
    {"RfSignalLevel", 21, 1},     {"RfRxTrellanCnt", 21, 1}, {"VarOutOfBounds", 21, 1},
    {"SkipScan", 21, 1},          {"TrapCode", 21, 1},      {"WatchDogCnt", 21, 1},
    {"ResetTables", 21, 1},       {"BattVoltage", 24, 1},   {"SerialNum", 22, 1},
};

const uint8_t kTypeSize[25] = {0, 1, 2, 4, 1, 2, 4, 2, 4, 4, 1, 1, 4,
                               6, 8, 3, 0, 1, 8, 2, 4, 2, 4, 8, 4};

const char* const kProcessingNames[11] = {"Tot", "Avg", "Max", "Min", "Std", "Smp",
                                          "WVc", "ETo", "",    "TMx", "TMn"};

}  // namespace lumacomp
