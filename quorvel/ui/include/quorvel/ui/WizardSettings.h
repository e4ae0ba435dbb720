// The setup wizard's input values with their user-changed marks, the
// server's default settings spread over them (the reply to the
// default-settings request, message 186), the device chains asked for, and
// which fields the settings pages show.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/frame/InputLogic.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One input value and its mark: user edits set the mark, programmatic fills
// (the quiet setters) leave it as it is, the wizard's reset clears it.
template <class T>
struct TMarked {
    T Value{};
    bool Marked = false;
    void Quiet(const T& v) { Value = v; }
    void User(const T& v) {
        Value = v;
        Marked = true;
    }
    // Fills from the server's defaults: only an unmarked control.
    void Default(const T& v) {
        if (!Marked) Value = v;
    }
    void Reset(const T& v = T{}) {
        Value = v;
        Marked = false;
    }
};

struct TPathFillContext;

struct TWizardControls {
    // Page 3.
    TMarked<std::string> ComPort;  // the box's text (friendly name)
    TMarked<std::uint32_t> ComDelay;  // ms
    // Pages 5 to 7.
    TMarked<std::string> TapiLine;
    TMarked<bool> UseTapiDialing;
    TMarked<std::string> TapiCountry;  // "name=code"
    TMarked<std::string> TapiAreaCode;
    TMarked<std::string> TapiPhoneNumber, ModemPhoneNumber;
    TMarked<std::uint32_t> TapiExtraResp, ModemExtraResp;  // ms
    TMarked<std::string> Modem;
    // Pages 8, 10, 11.
    TMarked<std::string> IPAddress;
    TMarked<std::uint32_t> NX213Network, NX213Radio, NX205Address;
    // Pages 12, 13.
    TMarked<std::uint32_t> BaudRate;
    TBaudRateSet AllowedBauds = kAllBaudRates;
    TMarked<std::string> TrellanAddress;
    TMarked<std::uint32_t> ExtraResponseTime, MaxTimeOnline;  // ms
    TMarked<std::string> SecurityCode, EncryptionKey;
    // Page 18.
    TMarked<std::int64_t> ClockOffset;  // ms
    // Pages 22, 23.
    TMarked<bool> ScheduleOn;
    TMarked<std::int64_t> ScheduleBase;  // server time
    TMarked<std::uint32_t> ScheduleInterval, PrimaryInterval, PrimaryRetries, SecondaryInterval;
    TMarked<bool> SecondaryEnabled;

    std::bitset<256> SupportedSettingIds;
    // Setting 78 of the defaults, for the manipulator's path.
    std::optional<std::uint32_t> TableDefsPolicy;

    // Back to the reset values, every mark cleared.
    void Reset();
    // A user edit of either phone number or extra response time of the
    // modem pages: both pages show it and both are marked.
    void UserPhoneNumber(const std::string& number);
    void UserModemExtraResp(std::uint32_t ms);
    // Edit mode fills the controls from the path: each filled control is
    // marked.
    void FillFromPath(const TComPath& path, bool editMode,
                      const std::function<std::string(const std::string&)>& friendlyName);
    // Writes the pages into the path before it is applied: the common fields,
    // then those of the connection type. The inverse of FillFromPath.
    void FillComPath(TComPath& path, const TPathFillContext& context) const;
};

// What FillComPath needs beside the controls.
struct TPathFillContext {
    std::string StationName;  // the name field
    TOvsDevType LoggerType = TOvsDevType::ldiNull;
    TComType ComType = TComType::ctUndefined;  // the chosen type
    // The repeater grid's addresses in row order (page 9).
    std::vector<std::string> RepeaterList;
    // With UseUpdateTableDefsDefault the policy is 2 when AutoUpdateTableDefs
    // is set, else 1; without it the server's default (setting 78), if any.
    bool UseUpdateTableDefsDefault = false;
    bool AutoUpdateTableDefs = false;
    // The port's name for the box's friendly name; empty when unknown (the
    // box's text is taken as it is).
    std::function<std::string(const std::string&)> PortName;
};
// The number of a numeric field's text (the Trellan address); 0 unless the
// text is all digits, saturated at 32 bits.
std::uint32_t FieldNumber(const std::string& text);

// What the defaults reply needs to know beside the controls.
struct TDefaultsContext {
    TOvsDevType LoggerType = TOvsDevType::ldiNull;
    bool IncludeMaxTimeOnline = false;
    TComType ComType = TComType::ctUndefined;
    // The device options: a port's friendly name, and the lists.
    std::function<std::string(const std::string&)> FriendlyName;
    std::vector<std::string> ComPorts, TapiLines, Modems;
};

// Spreads one default-settings reply (for the chain whose head is `head`)
// over the controls. Nothing is read unless the outcome is 1. Counts and
// lengths are bounded by the bytes left; a malformed entry ends the read.
// Returns whether the head applies to a logger (the settings fields are
// then laid out again).
bool ApplyDefaultSettings(TWizardControls& controls, TOvsDevType head, TQelStream& reply, std::uint32_t outcome,
                          const TDefaultsContext& context);

// The chains sent, in order, for a connection type and logger type.
std::vector<std::vector<TOvsDevType>> DefaultSettingsChains(TComType comType, TOvsDevType loggerType,
                                                            bool serverSupportsTapi);

// The fields of pages 12 and 13 that show.
struct TSettingsFields {
    bool BaudRate = false, Address = false, ExtraResponse = false, MaxTimeOnline = false;
    bool SecurityCode = false, EncryptionKey = false;
    bool SecurityPage() const { return SecurityCode || EncryptionKey; }
};
TSettingsFields SettingsFieldsShown(const std::bitset<256>& ids, bool includeMaxTimeOnline);
// The baud rate's help text for a logger type.
std::string BaudRateHelpText(TOvsDevType loggerType);
// Page 12's address check: empty when it passes.
std::string TrellanAddressMessage(const std::string& text);

}  // namespace quorvel
