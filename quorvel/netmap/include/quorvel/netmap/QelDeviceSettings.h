// The settings of every network-map device and of its collect areas, kept by
// the device-settings component (TQelDeviceSettings). It follows the
// network-map component: one TDevSettings per map device, a device session
// for each device the server holds (settings and collect areas subscribed,
// changes sent back and their outcomes read), and the server's defaults for
// devices that exist only in the locally edited map. Typed getters and
// setters read and change single settings by meaning.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"
#include "quorvel/client/QelDispatchMessage.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/Settings.h"
#include "quorvel/netmap/SettingsDef.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

class TQelDeviceSettings;
class TDevSettings;

// ---- composite setting values ------------------------------------------------------------

struct TOVDClkSched {
    bool clkChkOn = false;
    std::int64_t clkStart = 0;  // server time
    std::uint32_t clkInterval = 0;
    std::uint32_t clkMaxDev = 0;
};

struct TOVDPollSched {
    bool pollOn = false;
    std::int64_t pollBase = 0;
    std::uint32_t pollInt = 0;
    std::uint32_t primPollInt = 0;
    std::uint32_t primMaxRetryCnt = 0;
    std::uint32_t secPollInt = 0;
};

struct TOVDLgrProgInf {
    std::uint32_t respCode = 0;
    std::string progName;
    std::int64_t when = 0;
    std::string resultText;
};

struct TOVDtapiCountryCode {
    std::uint32_t countryCode = 0;
    std::string countryName;
};

// One dial string with its delay.
struct TOVDdialStr {
    std::string text;
    std::uint32_t delay = 0;
    std::uint32_t GetDelay() const { return delay; }
};
using TOVDdialStrList = std::vector<TOVDdialStr>;
// Names with the number kept beside each (input-location labels).
using TLabelList = std::vector<std::pair<std::string, std::uint16_t>>;

// Observer codes of the device-settings component.
enum : std::uint32_t {
    dsSettingsRead = 1,
    dsAreaSettingsRead = 5,
    dsCommandDone = 6,
    dsDefaultsApplied = 29,
    dsAreasChanged = 30,
    dsAllSettingsRead = 31,
    dsTableDefsDone = 34,
    dsDeviceAccessLevel = 71,
    dsSingleSettingReport = 73,
};

// Error codes of the component beyond the server's outcomes.
enum : std::int32_t {
    dsErrMalformed = 3,        // a report that could not be read
    dsErrSettingRefused = 231, // a sent setting was refused (text names it)
    dsErrAreaSettingRefused = 325,
};

using TStationErrorEvent =
    std::function<void(void* Sender, std::int32_t errCode, const std::string& errMsg, const std::string& Station)>;

// Getters with their setting id, result type and default; setters name the
// field they write. X(id, getter, type, default)
#define QEL_DEVICE_SETTING_GETTERS(X)                                     \
    X(2, GetMaxTimeOnLine, std::uint32_t, 0)                              \
    X(3, GetMaxPktSize, std::uint32_t, 0)                                 \
    X(4, GetExtraRespTime, std::uint32_t, 0)                              \
    X(6, GetSecurityCode, std::string, "")                                \
    X(10, GetDoHoleCollect, bool, false)                                  \
    X(12, GetSwitchId, std::uint8_t, 0)                                   \
    X(15, GetComPortID, std::string, "")                                  \
    X(18, GetCollectViaAdvise, bool, false)                               \
    X(20, GetTimeZoneDiff, std::int32_t, 0)                               \
    X(21, GetTableSizeFactor, std::uint32_t, 0)                           \
    X(22, GetCommEnabled, bool, true)                                     \
    X(25, GetPhoneModemType, std::string, "")                             \
    X(28, GetDataCollectionEnabled, bool, false)                          \
    X(34, GetDataBrokerId, std::uint32_t, 0)                              \
    X(35, GetMaxInLocsPerRequest, std::uint32_t, 0)                       \
    X(36, getCallbackEnabled, bool, false)                                \
    X(39, GetRFUseF, bool, false)                                         \
    X(40, GetRFUseU, bool, false)                                         \
    X(41, GetRFUseW, bool, false)                                         \
    X(54, getTrellanRouteBroadcastInterval, std::uint32_t, 0)             \
    X(55, GetTrellanNodeIdentifier, std::uint16_t, 0)                     \
    X(56, getDefaultScheduleEnabled, bool, false)                         \
    X(57, GetDefaultCacheData, bool, false)                               \
    X(58, getDefaultDataFileOutputOption, std::uint32_t, 0)               \
    X(59, getDefaultDataFileOutputName, std::string, "")                  \
    X(60, getDefaultDataFileTimestampResolution, std::uint32_t, 0)        \
    X(61, getDefaultDataFileOutputFormat, std::uint32_t, 0)               \
    X(62, getDefaultDataFileTqaHeaderFormat, std::uint32_t, 0)            \
    X(63, GetUseTAPIDialingProperties, bool, false)                       \
    X(65, GetTapiAreaCode, std::string, "")                               \
    X(66, GetTAPIDialString, std::string, "")                             \
    X(67, GetSecondaryCollectScheduleEnabled, bool, false)                \
    X(68, getStayOnCollectSchedule, bool, false)                          \
    X(70, GetMaxBaudRate, std::uint32_t, 0)                               \
    X(70, GetBaudRate, std::uint32_t, 9600)                               \
    X(71, getTrellanBeaconInterval, std::uint16_t, 0)                     \
    X(72, GetTrellanPortIsDialed, bool, false)                            \
    X(73, GetNX213NetworkId, std::uint8_t, 0)                             \
    X(74, GetNX213RadioId, std::uint16_t, 0)                              \
    X(78, GetTableDefsPolicy, std::uint32_t, 0)                           \
    X(79, getTrellanComputerID, std::uint16_t, 0)                         \
    X(81, getDefaultTableFileFormat, std::uint32_t, 0)                    \
    X(82, getTcpCallBackPort, std::uint16_t, 0)                           \
    X(83, getDelayHangup, std::uint32_t, 0)                               \
    X(84, getCollectPortsandFlags, bool, false)                           \
    X(85, getDelayCommsAfterOpen, std::uint32_t, 0)                       \
    X(86, gettrellanRouterName, std::string, "")                          \
    X(88, getCacheIPAddress, bool, false)                                 \
    X(89, getCurrentProgramName, std::string, "")                         \
    X(130, GetTrellanEncryptionKey, std::string, "")

// X(id, setter, type, field name)
#define QEL_DEVICE_SETTING_SETTERS(X)                                                      \
    X(2, setMaxTimeOnLine, std::uint32_t, "maxTimeOnline")                                 \
    X(4, setExtraRespTime, std::uint32_t, "ExtraRespTime")                                 \
    X(6, SetSecurityCode, std::string, "securityCode")                                     \
    X(12, SetSwitchId, std::uint8_t, "switchID")                                           \
    X(15, setComPortID, std::string, "comPortID")                                          \
    X(20, SetTimeZoneDiff, std::int32_t, "timeZoneDiff")                                   \
    X(22, setCommEnabled, bool, "commEnabled")                                             \
    X(25, SetPhoneModemType, std::string, "phoneModemType")                                \
    X(55, setTrellanNodeIdentifier, std::uint16_t, "trellanNodeIdentifier")                \
    X(59, SetDefaultDataFileOutputName, std::string, "defaultDataFileOutputName")          \
    X(63, SetUseTAPIDialingProperties, bool, "useTapiDialingProperties")                   \
    X(65, SetTapiAreaCode, std::string, "tapiAreaCode")                                    \
    X(66, SetTAPIDialString, std::string, "tapiDialString")                                \
    X(67, SetSecondaryCollectEnabled, bool, "secondaryCollectScheduleEnabled")             \
    X(70, setMaxBaudRate, std::uint32_t, "maxBaudRate")                                    \
    X(71, setTrellanBeaconInterval, std::uint16_t, "trellanBeaconInterval")                \
    X(72, setTrellanPortIsDialed, bool, "trellanPortIsDialed")                             \
    X(73, SetNX213NetworkId, std::uint8_t, "nx213NetworkId")                               \
    X(74, SetNX213RadioId, std::uint16_t, "nx213RadioId")                                  \
    X(78, SetTableDefsPolicy, std::uint32_t, "tableDefsPolicy")                            \
    X(79, setTrellanComputerId, std::uint16_t, "trellanComputerId")                        \
    X(85, setDelayCommsAfterOpen, std::uint32_t, "delayCommsAfterOpen")                    \
    X(130, SetTrellanEncryptionKey, std::string, "trellanEncryptionKey")

// Collect-area accessors: X(id, field name, getter, setter, type, default)
#define QEL_AREA_SETTING_ACCESSORS(X)                                                                        \
    X(2, "scheduleEnabled", GetScheduleEnabled, SetScheduleEnabled, bool, false)                             \
    X(9, "fsCollectAllOnFirstPoll", GetFsCollectAllOnFirstPoll, SetFsCollectAllOnFirstPoll, bool, false)     \
    X(10, "fsArraysToCollectOnFirstPoll", GetFsArraysToCollectOnFirstPoll, SetFsArraysToCollectOnFirstPoll,  \
      std::int32_t, 0)                                                                                       \
    X(16, "dataFileOutputOption", GetDataFileOption, SetDataFileOption, std::uint32_t, 1)                    \
    X(17, "dataFileOutputName", GetDataFileOutputName, SetDataFileOutputName, std::string, "")               \
    X(21, "expandedDataFileOutputName", GetExpandedDataFileOutputName, SetExpandedDataFileOutputName,        \
      std::string, "")                                                                                       \
    X(25, "tableCollectAllOnFirstPoll", GetTableCollectAllOnFirstPoll, SetTableCollectAllOnFirstPoll, bool,  \
      false)                                                                                                 \
    X(26, "tableRecordsToCollectOnFirstPoll", GetTableRecordsToCollectOnFirstPoll,                           \
      SetTableRecordsToCollectOnFirstPoll, std::int32_t, 0)

// A value of any accessor type as a value of the given kind.
TQelValue AccessorValue(TVarType Kind, bool v);
TQelValue AccessorValue(TVarType Kind, std::uint8_t v);
TQelValue AccessorValue(TVarType Kind, std::uint16_t v);
TQelValue AccessorValue(TVarType Kind, std::int32_t v);
TQelValue AccessorValue(TVarType Kind, std::uint32_t v);
TQelValue AccessorValue(TVarType Kind, const std::string& v);

// ---- one collect area ------------------------------------------------------------------

class TCollectAreaSettings {
public:
    TCollectAreaSettings(std::string_view Name, std::uint32_t Persistence, std::uint32_t AreaId)
        : Name(Name), Persistence(Persistence), CollectAreaID(AreaId) {}

    TDevSettings* Owner = nullptr;
    std::string Name;
    std::uint32_t Persistence = 0;
    std::uint32_t CollectAreaID = 0;
    std::vector<SettingRef> Settings;
    bool Cached = false;

    SettingRef GetSettingById(std::uint32_t SettingId) const;
    bool GetSettingAndField(std::uint32_t SettingId, std::string_view FieldName, SettingRef& Setting,
                            TQelValue& Value) const;
    bool setCollectAreaSettingValue(std::uint32_t SettingId, std::string_view FieldName, const TQelValue& Value);

#define QEL_DECLARE_AREA_ACCESSOR(Id, Field, Getter, Setter, Type, Default) \
    Type Getter() const;                                                    \
    bool Setter(const Type& Value);
    QEL_AREA_SETTING_ACCESSORS(QEL_DECLARE_AREA_ACCESSOR)
#undef QEL_DECLARE_AREA_ACCESSOR
};

// ---- one device ----------------------------------------------------------------------------

class TDevSettings : public TQelObject, public iQelReceiver {
public:
    TDevSettings(const TNetMapDevice& Device, TQelDeviceSettings* Owner);
    ~TDevSettings() override;
    TDevSettings(const TDevSettings&) = delete;
    TDevSettings& operator=(const TDevSettings&) = delete;
    void FreeObject() override {}  // the owner frees it

    // ---- properties ---------------------------------------------------------------
    const std::string& Name() const { return FName; }
    void SetName(std::string_view Name) { FName = Name; }
    std::uint32_t Id() const { return FId; }
    TOvsDevType DevType() const { return FDevType; }
    bool VirtualDevice() const { return FVirtualDevice; }
    void SetVirtualDevice(bool Value);
    bool ReceivedSettings() const { return FReceivedSettings; }
    void SetReceivedSettings(bool Value);
    TQelOrvaneDeviceProxy* DevSettingsProxy() const { return FDevSettingsProxy.get(); }
    std::uint32_t AccessLevel() const { return FAccessLevel; }
    bool TableDefsTransactionInProgress() const { return FGetTableDefsTransactionInProgress; }
    bool Updating() const { return FUpdating; }
    int LastSelectedCollectAreaIndex = 0;
    void BeginUpdate() { FUpdating = true; }
    void EndUpdate() { FUpdating = false; }

    bool FEdited = false;
    bool FDeleted = false;
    bool FClosed = false;
    bool FWasVirtualDevice = false;
    bool FClearAreasOnNextAdd = false;
    std::vector<SettingRef> Settings;
    std::bitset<256> FIgnoredSettings;

    // ---- look-ups ------------------------------------------------------------------
    SettingRef GetSettingById(std::uint32_t SettingId) const;
    // Text forms (QelDeviceSettingsChecks.cpp); secret settings never show
    // their values.
    std::string GetClipboardString() const;
    std::string SettingNames() const;
    std::string SettingText() const;
    TCollectAreaSettings* GetCollectAreaSettings(std::string_view AreaName) const;
    TCollectAreaSettings* GetCollectAreaSettings(int Index) const;
    SettingRef GetCollectAreaSettingById(std::string_view AreaName, std::uint32_t SettingId) const;
    int CollectAreaCount() const { return static_cast<int>(FCollectAreas.size()); }
    std::vector<std::uint32_t> GetSupportedSettings() const;
    std::bitset<256> GetSupportedSettingsSet() const;
    // Adds an area (kept sorted by name, each name once); false when the
    // name is already held (the area is then freed).
    bool AddCollectArea(std::unique_ptr<TCollectAreaSettings> Area);
    void AddDefaultForSetting(TCollectAreaSettings& Area, std::uint32_t SettingId);

    // ---- sending ---------------------------------------------------------------------
    // False (nothing sent, the setting stays edited) without a session.
    bool SetSettingsCmd(const iSetting& Setting);
    bool SetSettingsCmd(const TQelStream& Settings, const std::vector<std::uint32_t>& Ids = {});
    // Sends every edited setting; each stays edited until the server
    // accepts it. Refusals are reported through the owner's OnError.
    void ApplyChanges();
    bool AwaitingAcks() const { return !FPendingSets.empty(); }
    void GetTableDefinitions(std::uint32_t action);

    // Reads a defaults report (after the outcome of 186); false when malformed.
    bool ReadDefaults(TQelStream& Block);

    // ---- typed access -----------------------------------------------------------------
#define QEL_DECLARE_GETTER(Id, Getter, Type, Default) Type Getter() const;
    QEL_DEVICE_SETTING_GETTERS(QEL_DECLARE_GETTER)
#undef QEL_DECLARE_GETTER
#define QEL_DECLARE_SETTER(Id, Setter, Type, Field) bool Setter(const Type& Value);
    QEL_DEVICE_SETTING_SETTERS(QEL_DECLARE_SETTER)
#undef QEL_DECLARE_SETTER
    char GetNX213AttentionChar() const;
    std::uint32_t getAccessLevel() const { return FAccessLevel; }
    TOVDClkSched GetClockSchedule(TOVDClkSched Sched = {}) const;
    bool SetClockSchedule(const TOVDClkSched& Sched);
    TOVDPollSched GetCollectSchedule(TOVDPollSched Poll = {}) const;
    bool SetCollectSchedule(const TOVDPollSched& Poll);
    TOVDLgrProgInf GetlgrProg(TOVDLgrProgInf Inf = {}) const;
    void GetDialStrList(TOVDdialStrList& DialStrList) const;
    bool SetDialStrList(const TOVDdialStrList& value);
    void GetInputLocationLabels(TLabelList& locationlabels) const;
    TOVDtapiCountryCode GetTapiCountryCode() const;
    bool SetTapiCountryCode(const TOVDtapiCountryCode& Code);
    void getPooledSerialPorts(std::vector<std::string>& ports) const;
    void getPooledTerminalServers(std::vector<std::string>& ports) const;

    // ---- iQelReceiver: the deliveries posted to itself (253, 315) -------------------------
    void receive(TQelObject* obj) override;

private:
    friend class TQelDeviceSettings;
    // The area notifications and the end of a table-definition request it
    // sends itself.
    TSelfDeliveries FSelfDeliveries;
    // Changes a single field keeping its kind; false without setting or field.
    template <class T> bool SetTyped(std::uint32_t Id, std::string_view Field, const T& Value);
    template <class T> T GetTyped(std::uint32_t Id, T Default) const;
    bool SetFields(std::uint32_t Id, const TSettingFieldArray& Fields);
    void OpenSession();
    void CloseSession();
    void BindEvents();
    bool ReadBlock(TQelStream& Block, bool Defaults);
    void ReadAreas(TQelMsg& Msg);
    void ReadStatus(TQelMsg* Msg);
    void ReadAreaSettings(std::uint32_t transNum, TQelMsg* Msg);
    friend struct TDevSettingsReaders;  // the fuzz entry point
    void SettingsAck(std::uint32_t transNum, TQelMsg* Msg);
    void AreaSettingsAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* Msg);
    void AcksDone();
    void Report(std::int32_t Code, const std::string& Text);

    std::string FName;
    std::uint32_t FId = 0;
    TOvsDevType FDevType = TOvsDevType::ldiNull;
    TQelDeviceSettings* FOwner = nullptr;
    bool FVirtualDevice = true;
    std::unique_ptr<TQelOrvaneDeviceProxy> FDevSettingsProxy;
    std::vector<std::unique_ptr<TCollectAreaSettings>> FCollectAreas;  // sorted by name
    std::uint32_t FAccessLevel = 5000;
    bool FGetTableDefsTransactionInProgress = false;
    bool FReceivedSettings = false;
    bool FUpdating = false;
    bool FCloseWhenAcked = false;
    std::uint64_t FAckTimer = 0;
    // Sent and not yet acknowledged: transaction -> (area name or empty, ids).
    std::map<std::uint32_t, std::pair<std::string, std::vector<std::uint32_t>>> FPendingSets;
};

// ---- the component -----------------------------------------------------------------------

class TDeviceSettingsCommand;
class TServerSettings;

// An edit waiting for the settings of its device.
struct TCachedEdit {
    bool CollectAreaSetting = false;
    std::string CollectAreaName;
    bool BackSet = false;
    std::uint32_t DevObjId = 0;
    std::uint32_t SettingId = 0;
    std::string FieldName;
    TQelValue value;
};

class TQelDeviceSettings : public TQelClientBase {
public:
    TQelDeviceSettings();
    ~TQelDeviceSettings() override;

    // The folder (installation or ini folder) where a "Settings.txt" may
    // replace the built-in schema; set before the first component is made
    // to take effect. Empty: the built-in schema only. A replacement in use
    // is traced on the channel "DeviceSettings".
    static void SetSchemaFolder(const std::string& Folder);

    void SetNetworkMap(TQelNetworkMap* Map);
    TQelNetworkMap* NetworkMap() const { return FNetworkMap; }
    void SetLocked(bool Value);
    bool Locked() const { return FLocked; }
    settingsdef::TSettingsLibrary* SettingsDefinitionLibrary() const { return FSettingsDefinitionLibrary; }
    TStationErrorEvent OnError;
    std::function<void(void* Sender)> OnChangesDiscarded;
    TDevSettings* SelectedDevice = nullptr;
    bool ResetOnNetworkUpdate = false;
    bool WaitingForAllSettings = false;
    // How long Apply keeps a session open for outstanding acknowledgements.
    std::uint32_t AckTimeoutMs = 10000;

    TDevSettings* GetSettingsForDevice(std::uint32_t DevObjId) const;
    TDevSettings* GetSettingsForDevice(std::string_view Name) const;
    TCollectAreaSettings* GetSettingsForCollectArea(std::uint32_t DevObjId, std::string_view AreaName) const;
    TCollectAreaSettings* GetSettingsForCollectArea(std::string_view DeviceName, std::string_view AreaName) const;
    int Count() const { return static_cast<int>(FDevices.size()); }
    std::vector<TDevSettings*> Devices() const;

    void ConnectDeviceSessions();
    void DisconnectDeviceSessions();
    void Reset() { ConnectDeviceSessions(); }
    void clear();
    void RemoveDeletedDevices();
    void Apply();

    // ---- offered to TDevSettings ------------------------------------------------------
    void NotifyDeviceSettings(TDevSettings* DevSettings, std::uint32_t code);
    void CheckAllSettingsReceived();
    void NotifySingleSettingReport(TDevSettings* DevSettings);
    void DoError(void* Sender, std::int32_t errCode, const std::string& errMsg, const std::string& Station);

    // ---- events ------------------------------------------------------------------------
    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;
    void ServerConnectionNotification(std::uint32_t Status) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void listDeviceDefaultSettingsAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;

    // ---- undoable edits (QelDeviceSettingsEdits.cpp) -------------------------------------
    void EditSetting(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                     const TQelValue& value);
    void EditSetting(std::uint32_t DevObjId, const std::vector<std::uint32_t>& SettingIds,
                     TDevSettings* DevSettingsToCopy);
    void EditCollectAreaSetting(std::uint32_t DevObjId, std::string_view AreaName, std::uint32_t SettingId,
                                std::string_view FieldName, const TQelValue& value);
    void MultiFieldEditDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId,
                                      const TSettingFieldArray& Fields);
    void AddSegmentDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId,
                                  const TSettingFieldArray& SegmentFields);
    void RemoveSegmentDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId, std::uint32_t SegmentNumber);
    void EditSettingNow(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                        const TQelValue& value);
    void BackEditSetting(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                         const TQelValue& value);
    bool CanUndo() const { return FCommandIndex >= 0; }
    bool CanRedo() const { return FCommandIndex < static_cast<int>(FCommandList.size()) - 1; }
    void Undo();
    void Redo();
    void Cancel();
    std::uint32_t tag() const;
    std::size_t CachedEditCount() const { return FCachedEdits.size(); }

    // ---- checks, queries and text forms (QelDeviceSettingsChecks.cpp) ------------------
    // The server settings whose global-router flag widens some uniqueness checks.
    void SetServerSettings(TServerSettings* Value) { FServerSettings = Value; }
    bool CheckSubtree(const TNetmapDeviceList& DeviceList, std::uint32_t SettingId, const std::string& Warning,
                      bool SupressDuplicateError);
    bool CheckForDuplicateSettings();
    bool SettingValueExists(std::uint32_t SettingId, const TQelValue& value) const;
    bool SettingValueExistsInSubtree(std::uint32_t DeviceID, std::uint32_t SettingId, const TQelValue& value) const;
    std::string DevicesWithSetting(std::uint32_t SettingId, const TQelValue& value) const;
    bool SettingOutOfRange(std::uint32_t SettingId, std::uint32_t MinValue, std::uint32_t MaxValue,
                           std::string& Devices) const;
    bool AllDevicesEnabled(bool EditedOnly) const;
    std::string GetBranchClipboardString(std::uint32_t DevObjId) const;
    // Throws std::runtime_error when the file cannot be written.
    void WriteSettingsToFile(const std::string& Filename) const;

private:
    void AddCommand(std::unique_ptr<TDeviceSettingsCommand> Command);
    void DiscardCommands();
    void ReplayCachedEdits(TDevSettings& s);
    SettingRef SettingOrWait(TDevSettings* d, std::uint32_t SettingId, std::string_view FieldName,
                             const TQelValue& value, bool BackSet);
    int SegmentSize(std::uint32_t SettingId) const;
    std::vector<std::unique_ptr<TDeviceSettingsCommand>> FCommandList;
    int FCommandIndex = -1;
    std::vector<TCachedEdit> FCachedEdits;
    TServerSettings* FServerSettings = nullptr;

    void MapRead(std::uint32_t code, std::intptr_t tag);
    void MarkBranch(std::uint32_t id, bool deleted);
    void AskDefaults(const TNetMapDevice& d);
    void MakeDefaultAreas(TDevSettings& s, bool cached);
    void Remove(std::uint32_t id);

    std::map<std::uint32_t, std::unique_ptr<TDevSettings>> FDevices;
    std::vector<std::uint32_t> FOrder;  // ids in the order they were added
    TQelNetworkMap* FNetworkMap = nullptr;
    bool FLocked = false;
    settingsdef::TSettingsLibrary* FSettingsDefinitionLibrary = nullptr;
    std::vector<std::unique_ptr<TDevSettings>> FDetached;  // dropped by name clash or Apply
};

}  // namespace quorvel
