#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/mirex.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

using namespace quorvel;
using D = TOrvaneDevice;

namespace {

// "1-8,18,20-22" -> {1..8, 18, 20, 21, 22}
std::set<int> CodeList(const std::string& text) {
    std::set<int> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        if (part.empty()) continue;
        auto dash = part.find('-');
        int lo = std::stoi(part.substr(0, dash));
        int hi = dash == std::string::npos ? lo : std::stoi(part.substr(dash + 1));
        for (int c = lo; c <= hi; ++c) out.insert(c);
    }
    return out;
}

TOvsDevType T(int c) { return D::IntToDevType(c); }

TEST(DeviceSupport, EveryCapabilityQuestionOverEveryCode) {
    const struct {
        const char* question;
        bool (*ask)(TOvsDevType);
        const char* codes;
    } cases[] = {
        {"IsALogger", D::IsALogger, "1-8,18-22,32-34,40-44,52-58,60,63-67"},
        {"IsPassive", D::IsPassive, "25-29"},
        {"IsARootLevelDevice", D::IsARootLevelDevice, "11,23,38,57-59,61,62"},
        {"IsStatistics", D::IsStatistics, ""},
        {"IsArrayBased", D::IsArrayBased, "1-5,10,18,20"},
        {"IsTableBased", D::IsTableBased, "6-8,19,21,22,32-34,40-44,52-54,60,63-67"},
        {"hasStatusTable", D::hasStatusTable, "6-8,19,21,22,32-34,40-44,52-54,60,63-67"},
        {"IsBlp1Logger", D::IsBlp1Logger, "6,19,21,22"},
        {"IsBlp5Logger", D::IsBlp5Logger, "7,8,44,52-54,60,63-67"},
        {"IsConfigurableBoolLogger", D::IsConfigurableBoolLogger, "8,44,52-54,63,64,66,67"},
        {"IsTrellanLogger", D::IsTrellanLogger, "40-44,52,54,60,63-67"},
        {"hasTrellanAddress", D::hasTrellanAddress, "40-45,52,54,60,63-67"},
        {"IsMultiplexingDevice", D::IsMultiplexingDevice, "0,12-14,16,29"},
        {"IsNTCIPDevice", D::IsNTCIPDevice, "57,58"},
        {"IsNullDevice", D::IsNullDevice, "0,17,24,35"},
        {"supportsFileSystem", D::supportsFileSystem, "7,8,44,52-54,60,63-67"},
        {"supportsCalibration", D::supportsCalibration, "7,8,44,52-54,60,63-67"},
        {"hasStatusStationName", D::hasStatusStationName, "7,8,44,52-54,60,63-67"},
        {"hasStarTables", D::hasStarTables, "1-6,18-22"},
        {"isBLP5WithNoCard", D::isBLP5WithNoCard, "54,60,64-66"},
        {"reportsRunningProgram", D::reportsRunningProgram, "7,8,43,44,52-54,60,63,64,66,67"},
        {"hasFullFileInfo", D::hasFullFileInfo, "44,52,54,63,66,67"},
        // ports 11, 23, 36 and the loggers that are not Trellan loggers
        {"supportsIdentifyProtocol", D::supportsIdentifyProtocol, "1-8,11,18-23,32-34,36,53,55-58"},
    };
    for (const auto& c : cases) {
        std::set<int> yes = CodeList(c.codes);
        for (int code = -1; code <= 70; ++code)
            EXPECT_EQ(c.ask(T(code)), yes.count(code) == 1) << c.question << " " << code;
        EXPECT_FALSE(c.ask(T(1000))) << c.question;
    }
}

TEST(DeviceSupport, ValuedQuestionsOverEveryCode) {
    const struct {
        const char* question;
        int (*ask)(TOvsDevType);
        std::map<int, const char*> byValue;
        int otherwise;
    } cases[] = {
        {"getPorts", D::getPorts,
         {{8, "1,3,4,6,20-22,33,34"}, {6, "2"}, {2, "5,18,19,32"}, {0, "7,8,43,53,66"}}, -1},
        {"getFlags", D::getFlags,
         {{8, "1-6,18,19,22,32,33"}, {16, "20,21,34"}, {0, "7,8,43,53,66"}}, -1},
        {"getSecurityCodeDigitCount", D::getSecurityCodeDigitCount,
         {{0, "7,8,43,53,60"}, {5, "44,52,54,63,64,66,67"}}, 4},
    };
    for (const auto& c : cases) {
        std::map<int, int> expected;
        for (const auto& [value, codes] : c.byValue)
            for (int code : CodeList(codes)) expected[code] = value;
        for (int code = 0; code < DevTypeCount; ++code) {
            int want = expected.count(code) ? expected[code] : c.otherwise;
            EXPECT_EQ(c.ask(T(code)), want) << c.question << " " << code;
        }
    }
    std::set<int> both = CodeList("1,4,18,20"), first = CodeList("2,3,5");
    std::set<int> pub = CodeList("7,8,43,44,52-54,60,63,64,66,67");
    std::set<int> array = CodeList("1-5,10,18,20");
    for (int code = 0; code < DevTypeCount; ++code) {
        TFSAreaSet fs = D::getFSAreas(T(code));
        EXPECT_EQ(fs.test(0), both.count(code) + first.count(code) == 1) << code;
        EXPECT_EQ(fs.test(1), both.count(code) == 1) << code;
        std::string table = pub.count(code) ? "Public" : array.count(code) ? "Input_Locations" : "Inlocs";
        EXPECT_EQ(D::getInputLocationTable(T(code)), table) << code;
    }
}

TEST(DeviceSupport, NamesAndLookups) {
    EXPECT_EQ(D::DevTypeNameToDeviceType("LX111"), TOvsDevType::ldiLX111);    // 8, never 55
    EXPECT_EQ(D::DevTypeNameToDeviceType("lx117"), TOvsDevType::ldiLX117);    // 7, never 56
    EXPECT_EQ(D::DevTypeNameToDeviceType("RFBase-TD"), T(16));
    EXPECT_EQ(D::DevTypeNameToDeviceType("NTCIP-ESS V1"), T(58));
    EXPECT_EQ(D::DevTypeNameToDeviceType("nothing"), TOvsDevType::ldiNull);
    EXPECT_EQ(D::DevTypeNameToDeviceType(""), TOvsDevType::ldiNull);
    EXPECT_EQ(D::ModelToDevType("lx104"), T(44));
    EXPECT_EQ(D::ModelToDevType("LX101c"), T(2));
    EXPECT_EQ(D::ModelToDevType("LX101"), TOvsDevType::ldiNull);  // only a type name
    EXPECT_EQ(D::ModelToDevType("ntcip-ess version 2"), T(57));
    EXPECT_EQ(D::GetDeviceTypeNoSpacesName(T(57)), "NTCIP-ESSV2");
    EXPECT_EQ(D::GetDeviceTypeName(T(43)), "LX105Series");
    EXPECT_EQ(D::GetDeviceTypeShortDescription(T(19)), "LX112h");
    EXPECT_EQ(D::GetDeviceTypeLongDescription(T(63)), "LX113 Series Datalogger");
    EXPECT_EQ(D::GetDeviceTypeLongDescription(T(67)), "LX104c Series DataLogger");
    EXPECT_EQ(D::GetDeviceTypeLongDescription(T(30)), "Null");
    EXPECT_EQ(D::GetDeviceTypeName(T(9)), "Null");
    EXPECT_EQ(D::GetDeviceTypeName(T(68)), "Null");
    EXPECT_EQ(D::GetDeviceTypeName(T(-3)), "Null");
    EXPECT_EQ(D::DevTypeToInt(D::IntToDevType(45)), 45);

    // A logger that reports its program and uses "Public", but has no file
    // system and a security code of 0 digits.
    EXPECT_TRUE(D::IsALogger(T(43)));
    EXPECT_TRUE(D::reportsRunningProgram(T(43)));
    EXPECT_FALSE(D::supportsFileSystem(T(43)));
    EXPECT_EQ(D::getSecurityCodeDigitCount(T(43)), 0);
}

TEST(DeviceSupport, DeviceConfigurationModelCodes) {
    const std::map<int, int> toType = {{2, 46}, {14, 46}, {20, 46}, {62, 46}, {70, 46}, {4, 40},
                                       {5, 41}, {6, 42}, {7, 43}, {12, 44}, {15, 52}, {17, 7},
                                       {18, 54}, {19, 55}, {42, 60}, {55, 63}, {64, 64}, {69, 66},
                                       {78, 67}};
    for (int code = -2; code <= 80; ++code) {
        int want = toType.count(code) ? toType.at(code) : 0;
        EXPECT_EQ(D::DevTypeToInt(D::devorraToOrvaneDevice(code)), want) << code;
    }
    const std::map<int, std::string> tags = {
        {0, "LX104cSeries"}, {1, "nx204"}, {2, "nx213"}, {3, "nx223"}, {4, "lx103h"},
        {5, "lx112f"}, {6, "lx106f"}, {7, "lx105"}, {9, "nx206"}, {11, "sx304"},
        {12, "lx104"}, {13, "sx305"}, {14, "nx214"}, {15, "lx109"}, {16, "sx324"},
        {17, "lx118"}, {18, "lx116"}, {19, "lx111c"}, {20, "nx217"}, {21, "sx319"},
        {22, "sx302"}, {23, "nx220"}, {24, "sx308"}, {25, "trellan_broker"}, {26, "nx202"},
        {27, "lx105c"}, {28, "sx311"}, {29, "sx312"}, {30, "nx216"}, {31, "sx322"},
        {32, "sx315"}, {33, "nx203"}, {34, "sx316"}, {35, "sx317"}, {36, "sx318"},
        {37, "fsdaemon"}, {38, "sx309"}, {39, "sx321"}, {40, "sx313"}, {41, "sx314"},
        {42, "lx119"}, {43, "sx303"}, {44, "nx207"}, {45, "nx210"}, {46, "nx222"},
        {47, "nx201"}, {48, "sx307"}, {49, "sx306"}, {50, "nx226"}, {51, "nx208"},
        {55, "lx113"}, {59, "ravenxt"}, {61, "sx325"}, {62, "nx214c"}, {64, "lx122"},
        {67, "nx215"}, {68, "sx320"}, {69, "lx108"}, {70, "nx218"}, {78, "lx104c"}};
    for (int i = -1; i <= 79; ++i) {
        std::string want = tags.count(i) ? tags.at(i) : "";
        EXPECT_EQ(D::GetDevorraTypeShortDescription(i), want) << i;
    }
}

TEST(DeviceSupport, DialStringsKeepTheirDelays) {
    TOVDdialStrList l;
    l.Add("ATDT123", 500);
    l.Add("ATZ");
    l.SetDelay(1, 250);
    EXPECT_EQ(l.GetDelay(0), 500);
    EXPECT_EQ(l.GetDelay(1), 250);
    EXPECT_EQ(l.Strings(1), "ATZ");
    EXPECT_THROW(l.GetDelay(2), std::out_of_range);
}

}  // namespace
