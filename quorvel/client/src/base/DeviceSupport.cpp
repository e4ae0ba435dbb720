#include "quorvel/client/DeviceSupport.h"

#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

namespace quorvel {

namespace {

struct TypeRow {
    const char* name;
    const char* model;
    const char* description;
};

constexpr TypeRow kTypes[DevTypeCount] = {
    {"Null", "Null", "Null"},  // 0
    {"LX103", "LX103", "LX103 DataLogger"},  // 1
    {"LX101", "LX101c", "LX101 DataLogger"},  // 2
    {"LX115", "LX115c", "LX115 DataLogger"},  // 3
    {"LX103f", "LX103f", "LX103f DataLogger"},  // 4
    {"LX110", "LX110", "LX110 DataLogger"},  // 5
    {"LX103c", "LX103c", "LX103c DataLogger"},  // 6
    {"LX117", "LX117", "LX117 DataLogger"},  // 7
    {"LX111", "LX111", "LX111 DataLogger"},  // 8
    {"Null", "Null", "Null"},  // 9
    {"SM", "SM", "Storage Module"},  // 10
    {"ComPort", "ComPort", "Serial Port"},  // 11
    {"PhoneBase", "PhoneBase", "Phone Modem"},  // 12
    {"RFBase", "RFBase", "NX211 RF Base"},  // 13
    {"NX205Base", "NX205Base", "NX205 Base"},  // 14
    {"Generic", "Generic", "Generic"},  // 15
    {"RFBase-TD", "RFBase-TD", "NX211c Table RF Base"},  // 16
    {"Null", "Null", "Null"},  // 17
    {"LX112", "LX112", "LX112 DataLogger"},  // 18
    {"LX112h", "LX112h", "LX112h DataLogger"},  // 19
    {"LX106", "LX106", "LX106 DataLogger"},  // 20
    {"LX106h", "LX106h", "LX106h DataLogger"},  // 21
    {"LX103k", "LX103k", "LX103k DataLogger"},  // 22
    {"IPPort", "IPPort", "IPPort"},  // 23
    {"Null", "Null", "Null"},  // 24
    {"PhoneRemote", "PhoneRemote", "Passive Phone Modem"},  // 25
    {"RFRemote", "RFRemote", "Passive NX211 RF Base"},  // 26
    {"NX205Remote", "NX205Remote", "Passive NX205 Base"},  // 27
    {"GenericPass", "GenericPass", "GenericPass"},  // 28
    {"RFRemote-TD", "RFRemote-TD", "RFRemote-TD"},  // 29
    {"Qtracs", "Qtracs", "Null"},  // 30
    {"Null", "Null", "Null"},  // 31
    {"LX112k", "LX112k", "LX112k"},  // 32
    {"LX103q", "LX103q", "LX103q"},  // 33
    {"LX106k", "LX106k", "LX106k"},  // 34
    {"Null", "Null", "Null"},  // 35
    {"TrellanPort", "TrellanPort", "Trellan Port"},  // 36
    {"TrellanLogger", "TrellanLogger", "Trellan DataLogger"},  // 37
    {"TAPIPort", "TAPIPort", "TAPI Port"},  // 38
    {"TAPIRemote", "TAPIRemote", "TAPI Remote Phone Target"},  // 39
    {"LX103h", "LX103h", "LX103h DataLogger"},  // 40
    {"LX112f", "LX112f", "LX112f DataLogger"},  // 41
    {"LX106f", "LX106f", "LX106f DataLogger"},  // 42
    {"LX105Series", "LX105f", "LX105 Series DataLogger"},  // 43
    {"LX104", "LX104", "LX104 DataLogger"},  // 44
    {"tnRouter", "tnRouter", "Trellan Router"},  // 45
    {"NX213", "NX213", "NX213 Base"},  // 46
    {"NX213Remote", "NX213Remote", "NX213 Remote"},  // 47
    {"Null", "Null", "Null"},  // 48
    {"RFRemote-TN", "RFRemote-TN", "RFRemote-TN"},  // 49
    {"TrellanPortHD", "TrellanPortHD", "Trellan Port-HD"},  // 50
    {"Null", "Null", "Null"},  // 51
    {"LX109", "LX109", "LX109"},  // 52
    {"LX117c", "LX117c", "LX117c DataLogger"},  // 53
    {"LX116Series", "LX116c", "LX116 Series DataLogger"},  // 54
    {"LX111", "LX111", "LX111 DataLogger"},  // 55
    {"LX117", "LX117", "LX117 DataLogger"},  // 56
    {"NTCIP-ESS V2", "NTCIP-ESS Version 2", "NTCIP-ESS Version 2"},  // 57
    {"NTCIP-ESS V1", "NTCIP-ESS Version 1", "NTCIP-ESS Version 1"},  // 58
    {"TrellanTcpServer", "TrellanTcpServer", "Trellan Tcp Server"},  // 59
    {"LX120Series", "LX119c", "LX120 Series"},  // 60
    {"SerialPortPool", "SerialPortPool", "Serial Port Pool"},  // 61
    {"TerminalServerPool", "TerminalServerPool", "Terminal Server Pool"},  // 62
    {"LX113Series", "LX113", "LX113 Series Datalogger"},  // 63
    {"LX122Series", "LX122c", "LX122 Series"},  // 64
    {"LX121", "LX121", "LX121 Series"},  // 65
    {"LX108Series", "LX108", "LX108 Series Datalogger"},  // 66
    {"LX104cSeries", "LX104c", "LX104c Series DataLogger"},  // 67
};

constexpr const char* kDevorraTags[79] = {
    "LX104cSeries", "nx204", "nx213", "nx223", "lx103h", "lx112f", "lx106f", "lx105", "",
    "nx206", "", "sx304", "lx104", "sx305", "nx214", "lx109", "sx324", "lx118", "lx116",
    "lx111c", "nx217", "sx319", "sx302", "nx220", "sx308", "trellan_broker", "nx202",
    "lx105c", "sx311", "sx312", "nx216", "sx322", "sx315", "nx203", "sx316", "sx317",
    "sx318", "fsdaemon", "sx309", "sx321", "sx313", "sx314", "lx119", "sx303", "nx207",
    "nx210", "nx222", "nx201", "sx307", "sx306", "nx226", "nx208", "", "", "", "lx113",
    "", "", "", "ravenxt", "", "sx325", "nx214c", "", "lx122", "", "", "nx215", "sx320",
    "lx108", "nx218", "", "", "", "", "", "", "", "lx104c",
};

// A set of codes given as inclusive ranges.
class Codes {
public:
    constexpr Codes(std::initializer_list<std::pair<int, int>> ranges) {
        for (auto [lo, hi] : ranges)
            for (int c = lo; c <= hi; ++c) bits_[static_cast<std::size_t>(c)] = true;
    }
    constexpr bool has(TOvsDevType id) const {
        int c = static_cast<int>(id);
        return c >= 0 && c < DevTypeCount && bits_[static_cast<std::size_t>(c)];
    }

private:
    std::array<bool, DevTypeCount> bits_{};
};

constexpr Codes kLogger{{1, 8}, {18, 22}, {32, 34}, {40, 44}, {52, 58}, {60, 60}, {63, 67}};
constexpr Codes kPassive{{25, 29}};
constexpr Codes kRootLevel{{11, 11}, {23, 23}, {38, 38}, {57, 59}, {61, 62}};
constexpr Codes kArrayBased{{1, 5}, {10, 10}, {18, 18}, {20, 20}};
constexpr Codes kTableBased{{6, 8}, {19, 19}, {21, 22}, {32, 34}, {40, 44}, {52, 54}, {60, 60}, {63, 67}};
constexpr Codes kBlp1{{6, 6}, {19, 19}, {21, 22}};
constexpr Codes kBlp5{{7, 8}, {44, 44}, {52, 54}, {60, 60}, {63, 67}};
constexpr Codes kConfigurableBool{{8, 8}, {44, 44}, {52, 54}, {63, 64}, {66, 67}};
constexpr Codes kTrellanLogger{{40, 44}, {52, 52}, {54, 54}, {60, 60}, {63, 67}};
constexpr Codes kTrellanAddress{{40, 45}, {52, 52}, {54, 54}, {60, 60}, {63, 67}};
constexpr Codes kMultiplexing{{0, 0}, {12, 14}, {16, 16}, {29, 29}};
constexpr Codes kNtcip{{57, 58}};
constexpr Codes kNull{{0, 0}, {17, 17}, {24, 24}, {35, 35}};
constexpr Codes kFileSystem{{7, 8}, {44, 44}, {52, 54}, {60, 60}, {63, 67}};
constexpr Codes kStarTables{{1, 6}, {18, 22}};
constexpr Codes kBlp5NoCard{{54, 54}, {60, 60}, {64, 66}};
constexpr Codes kRunningProgram{{7, 8}, {43, 44}, {52, 54}, {60, 60}, {63, 64}, {66, 67}};
constexpr Codes kFullFileInfo{{44, 44}, {52, 52}, {54, 54}, {63, 63}, {66, 67}};
constexpr Codes kIdentifyPorts{{11, 11}, {23, 23}, {36, 36}};
// Loggers without port and flag display, and the "Public" loggers.
constexpr Codes kNoPortsFlags{{7, 8}, {43, 43}, {53, 53}, {66, 66}};
constexpr Codes kPublicTable{{7, 8}, {43, 44}, {52, 54}, {60, 60}, {63, 64}, {66, 67}};

const TypeRow* Row(TOvsDevType id) {
    int c = static_cast<int>(id);
    return c >= 0 && c < DevTypeCount ? &kTypes[c] : &kTypes[0];
}

template <class Field>
TOvsDevType FirstMatch(std::string_view text, Field field) {
    for (int c = 0; c < DevTypeCount; ++c)
        if (text::same_ascii(kTypes[c].*field, text)) return static_cast<TOvsDevType>(c);
    return TOvsDevType::ldiNull;
}

int CodeOf(TOvsDevType id) { return static_cast<int>(id); }

bool IsOneOf(TOvsDevType id, std::initializer_list<int> codes) {
    return std::find(codes.begin(), codes.end(), CodeOf(id)) != codes.end();
}

}  // namespace

std::string TOrvaneDevice::GetDeviceTypeName(TOvsDevType id) { return Row(id)->name; }
std::string TOrvaneDevice::GetDeviceTypeShortDescription(TOvsDevType id) { return Row(id)->name; }
std::string TOrvaneDevice::GetDeviceTypeLongDescription(TOvsDevType id) { return Row(id)->description; }

std::string TOrvaneDevice::GetDeviceTypeNoSpacesName(TOvsDevType id) {
    std::string s = Row(id)->name;
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    return s;
}

TOvsDevType TOrvaneDevice::DevTypeNameToDeviceType(std::string_view Name) {
    return FirstMatch(Name, &TypeRow::name);
}

TOvsDevType TOrvaneDevice::ModelToDevType(std::string_view Model) {
    return FirstMatch(Model, &TypeRow::model);
}

std::string TOrvaneDevice::GetDevorraTypeShortDescription(std::int32_t index) {
    return index >= 0 && index < 79 ? kDevorraTags[index] : "";
}

TOvsDevType TOrvaneDevice::devorraToOrvaneDevice(std::int32_t code) {
    using T = TOvsDevType;
    switch (code) {
    case 2: case 14: case 20: case 62: case 70: return T::ldiNX213;
    case 4: return T::ldiLX103h;
    case 5: return T::ldiLX112f;
    case 6: return T::ldiLX106f;
    case 7: return T::ldiLX105;
    case 12: return T::ldiLX104;
    case 15: return T::ldiLX109;
    case 17: return T::ldiLX117;
    case 18: return T::ldiLX116;
    case 19: return T::ldiLX111c;
    case 42: return T::ldiLX119;
    case 55: return T::ldiLX113;
    case 64: return T::ldiLX122c;
    case 69: return T::ldiLX108;
    case 78: return T::ldiLX104c;
    default: return T::ldiNull;
    }
}

bool TOrvaneDevice::IsALogger(TOvsDevType id) { return kLogger.has(id); }
bool TOrvaneDevice::IsPassive(TOvsDevType id) { return kPassive.has(id); }
bool TOrvaneDevice::IsARootLevelDevice(TOvsDevType id) { return kRootLevel.has(id); }
bool TOrvaneDevice::IsStatistics(TOvsDevType) { return false; }
bool TOrvaneDevice::IsArrayBased(TOvsDevType id) { return kArrayBased.has(id); }
bool TOrvaneDevice::IsTableBased(TOvsDevType id) { return kTableBased.has(id); }
bool TOrvaneDevice::hasStatusTable(TOvsDevType id) { return kTableBased.has(id); }
bool TOrvaneDevice::IsBlp1Logger(TOvsDevType id) { return kBlp1.has(id); }
bool TOrvaneDevice::IsBlp5Logger(TOvsDevType id) { return kBlp5.has(id); }
bool TOrvaneDevice::IsConfigurableBoolLogger(TOvsDevType id) { return kConfigurableBool.has(id); }
bool TOrvaneDevice::IsTrellanLogger(TOvsDevType id) { return kTrellanLogger.has(id); }
bool TOrvaneDevice::hasTrellanAddress(TOvsDevType id) { return kTrellanAddress.has(id); }
bool TOrvaneDevice::IsMultiplexingDevice(TOvsDevType id) { return kMultiplexing.has(id); }
bool TOrvaneDevice::IsNTCIPDevice(TOvsDevType id) { return kNtcip.has(id); }
bool TOrvaneDevice::IsNullDevice(TOvsDevType id) { return kNull.has(id); }
bool TOrvaneDevice::supportsFileSystem(TOvsDevType id) { return kFileSystem.has(id); }
bool TOrvaneDevice::supportsCalibration(TOvsDevType id) { return kFileSystem.has(id); }
bool TOrvaneDevice::hasStatusStationName(TOvsDevType id) { return kFileSystem.has(id); }
bool TOrvaneDevice::hasStarTables(TOvsDevType id) { return kStarTables.has(id); }
bool TOrvaneDevice::isBLP5WithNoCard(TOvsDevType id) { return kBlp5NoCard.has(id); }
bool TOrvaneDevice::reportsRunningProgram(TOvsDevType id) { return kRunningProgram.has(id); }
bool TOrvaneDevice::hasFullFileInfo(TOvsDevType id) { return kFullFileInfo.has(id); }

bool TOrvaneDevice::supportsIdentifyProtocol(TOvsDevType id) {
    return kIdentifyPorts.has(id) || (kLogger.has(id) && !kTrellanLogger.has(id));
}

int TOrvaneDevice::getPorts(TOvsDevType id) {
    if (IsOneOf(id, {1, 3, 4, 6, 20, 21, 22, 33, 34})) return 8;
    if (IsOneOf(id, {2})) return 6;
    if (IsOneOf(id, {5, 18, 19, 32})) return 2;
    if (kNoPortsFlags.has(id)) return 0;
    return -1;
}

int TOrvaneDevice::getFlags(TOvsDevType id) {
    if (IsOneOf(id, {1, 2, 3, 4, 5, 6, 18, 19, 22, 32, 33})) return 8;
    if (IsOneOf(id, {20, 21, 34})) return 16;
    if (kNoPortsFlags.has(id)) return 0;
    return -1;
}

int TOrvaneDevice::getSecurityCodeDigitCount(TOvsDevType id) {
    if (IsOneOf(id, {7, 8, 43, 53, 60})) return 0;
    if (IsOneOf(id, {44, 52, 54, 63, 64, 66, 67})) return 5;
    return 4;
}

TFSAreaSet TOrvaneDevice::getFSAreas(TOvsDevType id) {
    TFSAreaSet s;
    if (IsOneOf(id, {1, 4, 18, 20})) s.set(0).set(1);
    else if (IsOneOf(id, {2, 3, 5})) s.set(0);
    return s;
}

std::string TOrvaneDevice::getInputLocationTable(TOvsDevType id) {
    if (kPublicTable.has(id)) return "Public";
    return kArrayBased.has(id) ? "Input_Locations" : "Inlocs";
}

}  // namespace quorvel
