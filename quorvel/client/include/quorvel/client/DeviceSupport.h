// The catalogue of the communications server's device types: names, model
// names and descriptions of each code, and the capability questions the
// client asks about a device type. The code is the one carried on the wire
// and in the network map.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

enum class TOvsDevType : std::int32_t {
    ldiNull = 0,
    ldiLX103 = 1,
    ldi_LX101 = 2,
    ldiLX115 = 3,
    ldiLX103f = 4,
    ldiLX110 = 5,
    ldiLX103c = 6,
    ldiLX117 = 7,
    ldiLX111 = 8,
    ldiLX102 = 9,
    ldiSM = 10,
    ldiComPort = 11,
    ldiPHModem = 12,
    ldiNX221 = 13,
    ldiNX205 = 14,
    ldiGeneric = 15,
    ldiNX221c = 16,
    ldiNull2 = 17,
    ldiLX112 = 18,
    ldiLX112g = 19,
    ldiLX106 = 20,
    ldiLX106g = 21,
    ldiLX103j = 22,
    ldiIPComPort = 23,
    ldiNull3 = 24,
    ldiPHModemPass = 25,
    ldiNX221Pass = 26,
    ldiNX205Pass = 27,
    ldiGenericPass = 28,
    ldiNX221cPass = 29,
    ldiQtracs = 30,
    ldiQtracsPass = 31,
    ldiLX112k = 32,
    ldiLX103q = 33,
    ldiLX106k = 34,
    ldiNull9 = 35,
    ldiTrellanPort = 36,
    ldiTrellanLogger = 37,
    ldiTapiPort = 38,
    ldiTapiRemote = 39,
    ldiLX103h = 40,
    ldiLX112f = 41,
    ldiLX106f = 42,
    ldiLX105 = 43,
    ldiLX104 = 44,
    lditnRouter = 45,
    ldiNX213 = 46,
    ldiNX213Remote = 47,
    ldiNull10 = 48,
    ldiNX221f = 49,
    ldiTrellanPortHD = 50,
    ldiNull11 = 51,
    ldiLX109 = 52,
    ldiLX117c = 53,
    ldiLX116 = 54,
    ldiLX111c = 55,
    ldiLX117f = 56,
    ldiNTCIP_ESS_V2 = 57,
    ldiNTCIP_ESS_V1 = 58,
    ldiTrellanTcpServer = 59,
    ldiLX119 = 60,
    ldiSerialPortPool = 61,
    ldiTerminalServerPool = 62,
    ldiLX113 = 63,
    ldiLX122c = 64,
    ldiLX121 = 65,
    ldiLX108 = 66,
    ldiLX104c = 67
};

// Number of device-type codes (0 .. DevTypeCount-1).
inline constexpr int DevTypeCount = 68;

// A set of device types, indexed by code.
using TOrvaneDeviceTypeSet = std::bitset<DevTypeCount>;

// The two final-storage areas of the array-based loggers.
enum class TFSAreas { FS1 = 0, FS2 = 1 };
using TFSAreaSet = std::bitset<2>;  // indexed by TFSAreas

// Static questions over device types. Codes outside 0 .. 67 name no device
// type: their names are "Null" and every yes/no question answers false.
class TOrvaneDevice {
public:
    TOrvaneDevice() = delete;

    static std::string GetDeviceTypeName(TOvsDevType id);
    static std::string GetDeviceTypeShortDescription(TOvsDevType id);
    static std::string GetDeviceTypeLongDescription(TOvsDevType id);
    static std::string GetDeviceTypeNoSpacesName(TOvsDevType id);
    // The first code whose type name (model name) equals the text without
    // regard to ASCII letter case; ldiNull when none.
    static TOvsDevType DevTypeNameToDeviceType(std::string_view Name);
    static TOvsDevType ModelToDevType(std::string_view Model);
    static TOvsDevType IntToDevType(std::int32_t devtype) { return static_cast<TOvsDevType>(devtype); }
    static std::int32_t DevTypeToInt(TOvsDevType devtype) { return static_cast<std::int32_t>(devtype); }

    // Device-configuration model codes (as UDP discovery reports them).
    // The tag of an index 0 .. 78 (empty where none, and outside the range).
    static std::string GetDevorraTypeShortDescription(std::int32_t index);
    static TOvsDevType devorraToOrvaneDevice(std::int32_t code);

    static bool IsALogger(TOvsDevType id);
    static bool IsPassive(TOvsDevType id);
    static bool IsARootLevelDevice(TOvsDevType id);
    static bool IsStatistics(TOvsDevType id);
    static bool IsArrayBased(TOvsDevType id);
    static bool IsTableBased(TOvsDevType id);
    static bool hasStatusTable(TOvsDevType id);
    static bool IsBlp1Logger(TOvsDevType id);
    static bool IsBlp5Logger(TOvsDevType id);
    static bool IsConfigurableBoolLogger(TOvsDevType id);
    static bool IsTrellanLogger(TOvsDevType id);
    static bool hasTrellanAddress(TOvsDevType id);
    static bool IsMultiplexingDevice(TOvsDevType id);
    static bool IsNTCIPDevice(TOvsDevType id);
    static bool IsNullDevice(TOvsDevType id);
    static bool supportsFileSystem(TOvsDevType id);
    static bool supportsCalibration(TOvsDevType id);
    static bool hasStatusStationName(TOvsDevType id);
    static bool hasStarTables(TOvsDevType id);
    static bool isBLP5WithNoCard(TOvsDevType id);
    static bool reportsRunningProgram(TOvsDevType id);
    static bool hasFullFileInfo(TOvsDevType id);
    static bool supportsIdentifyProtocol(TOvsDevType id);

    // Number of ports / flags, -1 when the type has none to show.
    static int getPorts(TOvsDevType id);
    static int getFlags(TOvsDevType id);
    static int getSecurityCodeDigitCount(TOvsDevType id);
    static TFSAreaSet getFSAreas(TOvsDevType id);
    static std::string getInputLocationTable(TOvsDevType id);
};

}  // namespace quorvel
