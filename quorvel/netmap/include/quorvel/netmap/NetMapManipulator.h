// A station's connection as the user thinks of it (TComPath) read out of
// the network map and the device settings, its classification, the tasks
// that turn an edited connection back into map changes and settings, and
// the connection summary written to a text sink.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/QelNetworkMap.h"

#include <bitset>
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

class TQelDeviceOptions;

enum class TComType : std::uint8_t {
    ctUndefined, ctDirect, ctIP, ctShortHaul, ctNX221, ctNX213, ctPhoneModem, ctPhoneToNX221, ctPhoneToNX213,
    ctTAPI, ctTAPIToNX221, ctTAPIToNX213, ctNx205, ctUSChildren, ctUSMultipleHop, ctUSTrellanSiblings,
    ctUSDelayDialString, ctUSHasLoggerParent, ctUSCommDisabled, ctUSParentDevice, ctRwis
};
using TComTypeSet = std::bitset<21>;
inline TComTypeSet ComTypes(std::initializer_list<TComType> kinds) {
    TComTypeSet s;
    for (TComType k : kinds) s.set(static_cast<std::size_t>(k));
    return s;
}

enum class TComPathTask { cpNone, cpAdd, cpChange, cpDelete };

struct TComPath {
    std::string StationName;
    TOvsDevType StationType = TOvsDevType::ldiNull;
    TComType ComType = TComType::ctUndefined;
    std::string ComPort;
    std::uint32_t BaudRate = 0;
    std::uint32_t TrellanID = 0;
    std::string SecurityCode;
    std::string TrellanEncryptionKey;
    std::uint32_t ExtraResponseTime = 0;
    std::uint32_t MaxTimeOnline = 0;
    std::uint32_t FTableDefsPolicy = 0;
    std::string TapiLine;
    std::string PhoneNum;
    bool UseTapiDialing = false;
    TOVDtapiCountryCode TapiCountry;
    std::string TapiAreaCode;
    TOVDdialStrList DialStrList;
    std::string Modem;
    std::uint32_t PhoneExtraRespTime = 0;
    std::string IPAddress;
    std::uint32_t NX205Address = 0;
    std::uint32_t NX213NetworkID = 0;
    std::uint32_t NX213RadioID = 0;
    char NX213AttentionChar = 0;
    std::vector<std::string> RFRepeaterList;
    bool RFUseF = false, RFUseU = false, RFUseW = false;
    std::uint32_t delayCommsAfterOpen = 0;
    bool UseTNRouter = false;
    std::uint32_t TNRouterID = 0;

    std::uint32_t TableDefsPolicy() const { return FTableDefsPolicy; }
    void SetTableDefsPolicy(std::uint32_t v) { FTableDefsPolicy = v; }
    void CopyFrom(const TComPath& other) { *this = other; }
};

// Observer code of the manipulator: a task finished (no tag).
enum : std::uint32_t { nmmTaskFinished = 201 };

class TNetMapManipulator : public iSubject, public iObserver {
public:
    TNetMapManipulator();
    ~TNetMapManipulator() override;
    TNetMapManipulator(const TNetMapManipulator&) = delete;
    TNetMapManipulator& operator=(const TNetMapManipulator&) = delete;

    TQelNetworkMap* QelNetworkMap() const { return FQelNetworkMap; }
    // Also observes the map and the map's server connection. The map, its
    // connection and the settings component outlive the manipulator, or
    // are detached first (set to nullptr): its destruction unsubscribes.
    void SetQelNetworkMap(TQelNetworkMap* Map);
    TQelDeviceSettings* QelDeviceSettings() const { return FQelDeviceSettings; }
    void SetQelDeviceSettings(TQelDeviceSettings* Settings);
    TComPath& ComPath() { return FComPath; }
    void SetComPath(const TComPath& Path) { FComPath.CopyFrom(Path); }
    TComPathTask ComPathTask() const { return FComPathTask; }
    void SetComPathTask(TComPathTask Task);
    std::int32_t ErrorCode() const { return FErrorCode; }
    TOrvaneDeviceTypeSet USDeviceTypes;
    bool ShareTrellanPorts = false;
    // A task finished.
    std::function<void(void* Sender)> OnUpdated;

    void getOrvaneComPath(const std::string& station, TComPath& path) const;
    TComType GetOrvaneConnectionType(const std::string& Station) const;
    std::bitset<256> GetSettingsForBranch(const std::string& station) const;
    bool isDeviceInLoggerChain(const std::string& deviceName, const std::string& Logger) const;
    bool isDeviceInLoggerChain(std::uint32_t deviceID, const std::string& Logger) const;
    bool hasTrellanSiblings(const std::string& station) const;
    bool DeviceInChainDisabled(const std::string& station) const;
    bool UnSupportedDeviceInChain(const std::string& Station) const;
    bool IsRwisDevice(const std::string& Station) const;

    // ---- tasks: adding, changing and deleting a station's connection ---------------------
    // BeginUpdate reads the station's path into ComPath (an unknown station
    // makes the task an add); EndUpdate queues the map edits and applies
    // them. The task ends with nmmTaskFinished and OnUpdated when the map
    // (code 3) and, for added devices, their settings (31) have come (after
    // a disconnect, 45, both are awaited again); a change or delete that
    // queues no edit ends at once. A logger that cannot be added or
    // re-routed leaves ErrorCode 1 on return from EndUpdate, with the chain
    // queued for it dropped (a re-route also ends the task); an apply the
    // server refuses ends the task with ErrorCode 1.
    void BeginUpdate(const std::string& Loggername, TComPathTask Task);
    void EndUpdate();
    void CancelUpdate() { FComPathTask = TComPathTask::cpNone; }
    // Deletes the device with the part of its chain that serves nothing else.
    void CleanUpBranch(const std::string& ChildName);
    void doRename();
    void applyComPathChanges();

    // ---- iSubject / iObserver -------------------------------------------------------------
    void Subscribe(iObserver* Observer) override { FObservers.add(Observer); }
    void UnSubscribe(iObserver* Observer) override { FObservers.remove(Observer); }
    void NotifySubscribers(void* Sender, std::uint32_t code, std::intptr_t tag) override {
        FObservers.notify(Sender, code, tag);
    }
    TObsMessages GetSubscribedMessages() override;
    void ObserverNotify(void* Sender, std::uint32_t code, std::intptr_t tag) override;

    // The trace texts of a chain device added or refused (followed by its name).
    struct StepTrace {
        std::string added, refused;
    };

private:
    TNetmapDeviceList* List() const { return FQelNetworkMap ? FQelNetworkMap->DeviceList() : nullptr; }
    TDevSettings* SettingsOf(const TNetMapDevice* d) const;
    TNetMapDevice* Parent(const TNetMapDevice* d) const;
    int ChildCount(const TNetMapDevice* d) const;

    // The name of the device under which the logger belongs (empty: the root).
    std::string BuildPath();
    // One step of BuildPath: the reused device's name, else a new device's.
    std::string Step(const std::string& anchor, TOvsDevType type, TNetMapDevice* reuse, const StepTrace* trace);
    TNetMapDevice* FirstChild(const std::string& anchor, TOvsDevType type,
                              const std::function<bool(TDevSettings&)>& matches) const;
    TNetMapDevice* FirstInMap(TOvsDevType type, const std::function<bool(TDevSettings&)>& matches) const;
    std::string NewDeviceName(const std::string& base) const;
    bool StructureChanged() const;
    void Reroute();
    void WriteSettings();
    void FinishTask();
    void Unsubscribe();

    TComPathTask FComPathTask = TComPathTask::cpNone;
    TComPath OrigComPath;
    TComPath FComPath;
    TQelNetworkMap* FQelNetworkMap = nullptr;
    TServerConnection* FMapConnection = nullptr;
    TQelDeviceSettings* FQelDeviceSettings = nullptr;
    TObserverList FObservers;
    std::int32_t FErrorCode = 0;
    bool renaming = false;
    bool FAwaitingApply = false;  // the task's map edits are being applied
    bool QelNetworkMapUpdated = false;
    bool DeviceSettingsUpdated = false;
    bool DevicesWereAdded = false;
};

// ---- connection summary ------------------------------------------------------------------

// One run of text of the summary.
struct TSummaryRun {
    std::string text;
    int size = 8;
    bool bold = false;
    std::uint32_t colour = 0;  // 0xRRGGBB
};
// Paragraphs of runs.
using TSummaryDocument = std::vector<std::vector<TSummaryRun>>;

// The paragraphs' texts joined by "\n", as a rich-text control gives them.
std::string SummaryPlainText(const TSummaryDocument& doc);

// Where a summary goes: a rich-text control, or a document the tests read.
class iSummaryTarget {
public:
    virtual ~iSummaryTarget() = default;
    virtual std::string PlainText() const = 0;
    virtual void SetContent(const TSummaryDocument& doc) = 0;
};

class TSummaryDocumentTarget : public iSummaryTarget {
public:
    std::string PlainText() const override { return SummaryPlainText(Document); }
    void SetContent(const TSummaryDocument& doc) override { Document = doc, ++Writes; }
    TSummaryDocument Document;
    int Writes = 0;
};

class TNetMapSummary {
public:
    explicit TNetMapSummary(TNetMapManipulator* NetMapManipulator) : NMM(NetMapManipulator) {}
    virtual ~TNetMapSummary() = default;

    TNetMapManipulator* NMM;
    bool includeMaxTimeOnline = true;
    // Serial-port display names; without it the raw port id shows.
    std::function<std::string(const std::string& port)> GetComportFriendlyName;
    // The device-options component, when set, names the serial ports.
    TQelDeviceOptions* QelDeviceOptions = nullptr;

    virtual bool summarizePath(iSummaryTarget& RichEdit, const std::string& Station, bool includeSchedule,
                               const TComTypeSet& unsupConnTypes, const std::string& reportedStationName,
                               bool showReportedStationName, bool includeLgrSettings);
    virtual void AddLoggerInfo(TSummaryDocument& RichEdit, const std::string& station,
                               const std::string& reportedStationName, bool showReportedStationName);
    virtual void AddConnInfo(TSummaryDocument& RichEdit, const std::string& station, const TComPath& path);
    virtual void AddSettingInfo(TSummaryDocument& RichEdit, const TComPath& path, const std::string& heading,
                                const std::bitset<256>& settings);
    virtual void AddScheduleInfo(TSummaryDocument& RichEdit, const std::string& station);
    virtual std::string ComTypeToStr(TComType kind) const;
    virtual TComType StrToComType(const std::string& text) const;
    virtual std::string ComTypeToExplain(TComType kind) const;

    std::string getMaxTimeOnlineText(std::uint32_t maxTimeOnline) const;
    static void parseinterval(std::uint32_t interval, std::uint32_t& days, std::uint32_t& hours,
                              std::uint32_t& minutes, std::uint32_t& seconds, std::uint32_t& ms);
    static void AddHeading(TSummaryDocument& RichEdit, const std::string& Heading);
    static void AddMidHeading(TSummaryDocument& RichEdit, const std::string& MidHeading);
    static void AddText(TSummaryDocument& RichEdit, const std::string& text);
    static void UpdateRichEditSummary(iSummaryTarget& RichEdit, const TSummaryDocument& RichEditTemp);
    static bool isApplicableToLogger(TOvsDevType DevType);
};

}  // namespace quorvel
