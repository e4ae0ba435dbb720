// The numbers the setup wizard singles out, by name: the device types of
// the links it builds and of the logger models whose pages differ, and the
// device settings it reads, writes and asks the server's defaults for.
// (The observer codes it follows are named by their components: ds* of
// QelDeviceSettings.h, nm* of QelNetworkMap.h, do* of QelDeviceOptions.h.)
#pragma once

#include "quorvel/client/DeviceSupport.h"

#include <cstdint>

namespace quorvel {

// Device-type codes (TOvsDevType) the wizard names.
enum TWizardDeviceCode : int {
    // The devices of a connection path, from the computer outward.
    wdComPort = 11,
    wdPhoneModem = 12,
    wdNX221Base = 13,
    wdNX205Base = 14,
    wdIPPort = 23,
    wdPhoneModemRemote = 25,
    wdNX221Remote = 26,
    wdNX205Remote = 27,
    wdTrellanPort = 36,
    wdTapiPort = 38,
    wdTapiRemote = 39,
    wdNX213Base = 46,
    wdNX213Remote = 47,
    wdHighSpeedTrellanPort = 50,
    // Logger models with pages of their own.
    wdLX101 = 2,
    wdLX115 = 3,
    wdLX110 = 5,
    wdLX105 = 43,
    wdLX104 = 44,
    wdLX119 = 60,
    wdLX122c = 64,
};

inline TOvsDevType WizardDevice(TWizardDeviceCode code) { return TOrvaneDevice::IntToDevType(code); }
inline bool IsWizardDevice(TOvsDevType type, TWizardDeviceCode code) {
    return TOrvaneDevice::DevTypeToInt(type) == code;
}

// LX119 and LX122c come programmed: they are reached only by direct
// connect and the program page sends them nothing.
inline bool IsPreprogrammed(TOvsDevType type) {
    return IsWizardDevice(type, wdLX119) || IsWizardDevice(type, wdLX122c);
}
// LX105 links through no NX221 or NX205 and has a baud-rate note and
// compile-error help of its own.
inline bool IsLX105(TOvsDevType type) { return IsWizardDevice(type, wdLX105); }
// LX104: a program send also deletes the data on its memory card.
inline bool SendDeletesCardData(TOvsDevType type) { return IsWizardDevice(type, wdLX104); }
// LX101, LX115 and LX110 have one final-storage area only.
inline bool HasOneFinalStorageArea(TOvsDevType type) {
    return IsWizardDevice(type, wdLX101) || IsWizardDevice(type, wdLX115) || IsWizardDevice(type, wdLX110);
}

// Device-setting ids the wizard uses (the server's numbering).
enum TWizardSettingId : std::uint32_t {
    wsMaxTimeOnline = 2,
    wsExtraRespTime = 4,
    wsCollectSched = 5,
    wsSecurityCode = 6,
    wsSwitchId = 12,
    wsComPortId = 15,
    wsTimeZoneDiff = 20,
    wsPhoneModemType = 25,
    wsTrellanNodeIdentifier = 55,
    wsUseTapiDialingProperties = 63,
    wsTapiCountryCode = 64,
    wsTapiAreaCode = 65,
    wsSecondaryCollectScheduleEnabled = 67,
    wsMaxBaudRate = 70,
    wsNX213NetworkId = 73,
    wsNX213RadioId = 74,
    wsTableDefsPolicy = 78,
    wsDelayCommsAfterOpen = 85,
    wsTrellanEncryptionKey = 130,
};

}  // namespace quorvel
