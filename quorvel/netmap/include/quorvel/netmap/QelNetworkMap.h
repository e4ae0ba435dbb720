// The client's copy of the server's network map: the tree of devices through
// which the computer reaches its dataloggers, held in pre-order, with the
// look-ups, selection, iteration and local edits the map component needs,
// the device- and station-name rules and the clipboard script text.
//
// Also the server's device relations (which device types may hang under
// which) and the checks that a local add, delete, move or rename must pass;
// the checks give the server's own acknowledgement codes.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QELCollectionClasses.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/client/QelClientBase.h"

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TDeviceRelationMap;
class TNetmapDeviceList;

struct TPoint {
    int X = 0;
    int Y = 0;
};

// Keys-only lists hold no objects.
struct TNoObject {};

// One device of the map.
class TNetMapDevice {
public:
    int FRenameCount = 0;  // local renames since the device last came from the server
    std::string name;
    std::string ParentName;  // empty at the root
    std::uint32_t ParentID = 0;  // 0 at the root
    TOvsDevType DeviceType = TOvsDevType::ldiNull;
    std::uint32_t DevObjID = 0;
    int Level = 0;
    TPoint Position;  // free for the user interface
    int Tag = 0;      // free for the user interface
    bool InServer = false;
    bool Expanded = true;
    TqelInt64List<TNoObject> ChildList;  // object ids of the children, in entry order

    bool Renamed() const { return FRenameCount > 0; }
    // One add-device script line for this device (no line end).
    std::string ClipboardString() const;
};

// Ordered device references that own nothing.
using TDeviceRefList = std::vector<TNetMapDevice*>;

// Observer codes raised by the list through its owner.
enum : std::uint32_t {
    nmMapChanged = 2,        // tag 0
    nmSelectionChanged = 4,  // tag: object id of the selected device, 0 for none
    nmDeviceRenamed = 38,    // tag: TNameHolder*
};

// Anchor codes of the add and move edits.
enum : std::uint32_t {
    acBefore = 0,   // before the anchor, same parent
    acAsChild = 1,  // as the anchor's last child
    acAfter = 2,    // after the anchor's subtree, same parent
};

// Tag of the rename notification.
struct TNameHolder {
    std::string name;
    std::uint32_t Id = 0;
};

// What a device list needs of the map component that owns it.
class iNetMapOwner {
public:
    virtual ~iNetMapOwner() = default;
    // Tells the owner's observers, unless its notifications are disabled.
    virtual void NotifyUpdate(std::uint32_t code, std::intptr_t tag) = 0;
    virtual void NotifySubscribers(void* Sender, std::uint32_t code, std::intptr_t tag) = 0;
    virtual void DisableNotifications() = 0;
    virtual void EnableNotifications() = 0;
    // The current relation map; none until the server has described it.
    virtual const TDeviceRelationMap* DeviceRelationMap() const = 0;
};

// How other components use a device list.
class iNetMapDeviceList {
public:
    virtual ~iNetMapDeviceList() = default;
    virtual TNetMapDevice* GetItem(int Index) const = 0;
    virtual void SetItem(int Index, TNetMapDevice* Device) = 0;
    virtual std::string GetDeviceNames() const = 0;
    virtual std::string GetLoggerNames() const = 0;
    virtual void Clear() = 0;
    virtual int IndexOf(const TNetMapDevice* Device) const = 0;
    virtual int IndexOf(std::string_view Name) const = 0;
    virtual int IndexOfLastChild(std::string_view Name) const = 0;
    virtual TNetMapDevice* GetDevice(std::string_view Name, bool CaseSensitive = false) const = 0;
    virtual TNetMapDevice* GetDeviceById(std::uint32_t Id) const = 0;
    virtual TNetMapDevice* GetDeviceParent(std::string_view Name) const = 0;
    virtual void GetChildList(std::string_view Name, TNetmapDeviceList& List) const = 0;
    virtual void GetChildList(std::uint32_t Id, TNetmapDeviceList& List) const = 0;
    virtual Uint31Array GetDeviceParentArray(std::uint32_t Id) const = 0;
    virtual void SelectDevice(std::string_view Name) = 0;
    virtual TNetMapDevice* GetSelectedDevice() const = 0;
    virtual int GetSelectedDeviceIndex() const = 0;
    virtual void SetSelectedDeviceIndex(int Value) = 0;
    virtual void Reset() = 0;
    virtual bool HasNext() const = 0;
    virtual TNetMapDevice* Current() const = 0;
    virtual TNetMapDevice* Next() = 0;
};

class TChildList;

class TNetmapDeviceList : public iNetMapDeviceList {
public:
    // The ids of locally added devices start from the millisecond tick
    // count (the main loop's clock when one is installed), or from tickCount.
    explicit TNetmapDeviceList(iNetMapOwner* Owner = nullptr);
    TNetmapDeviceList(iNetMapOwner* Owner, std::uint32_t tickCount);
    TNetmapDeviceList(const TNetmapDeviceList&) = delete;
    TNetmapDeviceList& operator=(const TNetmapDeviceList&) = delete;
    ~TNetmapDeviceList() override;

    // ---- contents -----------------------------------------------------------
    int Count() const { return static_cast<int>(FList.size()); }
    TNetMapDevice* GetItem(int Index) const override;
    void SetItem(int Index, TNetMapDevice* Device) override;
    TNetMapDevice* Devices(int Index) const { return GetItem(Index); }
    // Frees the listed records only when FOwnsDevices; version, count and
    // selection index stay.
    void Clear() override;
    // Appends a record the caller keeps (the list does not free it unless
    // FOwnsDevices is set).
    int Add(TNetMapDevice* Device);
    void InsertAt(int Index, TNetMapDevice* Device);

    // Replaces the whole contents from a network-map notification body.
    // A malformed body (truncated, or a level that is no Integer) leaves the
    // list as it was and gives false.
    bool LoadFromNotification(TQelStream& msg);

    std::uint32_t NetMapVersion() const { return FNetMapVersion; }
    std::uint32_t AgentTranID() const { return FAgentTranID; }
    std::uint32_t NumDevices() const { return FNumDevices; }

    // ---- look-ups -------------------------------------------------------------
    int IndexOf(const TNetMapDevice* Device) const override;
    int IndexOf(std::string_view Name) const override;
    // -1 when a non-empty name names no device.
    int IndexOfLastChild(std::string_view Name) const override;
    TNetMapDevice* GetDevice(std::string_view Name, bool CaseSensitive = false) const override;
    TNetMapDevice* GetDeviceById(std::uint32_t Id) const override;
    TNetMapDevice* GetDeviceParent(std::string_view Name) const override;
    TNetMapDevice* GetDeviceParent(std::uint32_t Id) const;
    TNetMapDevice* GetDeviceParent(const TNetMapDevice* Device) const;
    void GetChildList(std::string_view Name, TNetmapDeviceList& List) const override;
    void GetChildList(std::uint32_t Id, TNetmapDeviceList& List) const override;
    Uint31Array GetDeviceParentArray(std::uint32_t Id) const override;
    std::unique_ptr<TNetmapDeviceList> GetSubTree(std::uint32_t Id, TOvsDevType RootType) const;
    TDeviceRefList GetBranch(int Index) const;
    TDeviceRefList GetAllDevices() const { return FList; }
    int InServerCount() const;
    std::string GetDeviceNames() const override;
    std::string GetLoggerNames() const override;
    std::string DeviceNames() const { return GetDeviceNames(); }
    std::string LoggerNames() const { return GetLoggerNames(); }
    std::string GetBranchClipboardString(std::uint32_t Id) const;

    // ---- selection and iteration ----------------------------------------------
    void SelectDevice(std::string_view Name) override;
    void SetSelectedDeviceByID(std::uint32_t Id);
    TNetMapDevice* GetSelectedDevice() const override;
    TNetMapDevice* SelectedDevice() const { return GetSelectedDevice(); }
    int GetSelectedDeviceIndex() const override { return FSelectedDeviceIndex; }
    void SetSelectedDeviceIndex(int Value) override;
    int SelectedDeviceIndex() const { return FSelectedDeviceIndex; }
    // The name of the device last selected by index: selected again after a new map.
    const std::string& LastSelectedDeviceName() const { return FLastSelectedDeviceName; }
    void Reset() override { FIndex = -1; }
    bool HasNext() const override { return FIndex < Count() - 1; }
    TNetMapDevice* Current() const override;
    TNetMapDevice* Next() override;

    // ---- names ------------------------------------------------------------------
    static bool IsValidDeviceName(std::string_view Name);
    static bool IsValidStationName(std::string_view Name);

    // ---- local edits ------------------------------------------------------------
    void InsertDevice(std::string_view AnchorName, std::uint32_t AnchorCode, std::uint32_t ObjId,
                      std::string_view Name, TOvsDevType Type);
    void RemoveBranch(std::string_view Name);
    void RemoveBranchAt(int Index);
    void RelocateBranch(std::string_view DeviceName, std::string_view AnchorName,
                        std::uint32_t AnchorCode);
    void InsertBranch(int Index, const TDeviceRefList& Branch);
    void SetDeviceName(std::uint32_t Id, std::string_view Name);
    std::uint32_t NewDeviceId();
    static void ShiftBranchLevels(const TDeviceRefList& Branch, int NewRootLevel);

    // ---- edit checks (outcome codes of the server's acknowledgements) -------------
    bool CanAttachDevice(std::uint32_t ParentId, TOvsDevType ChildType) const;
    std::uint32_t CanAddDevice(std::string_view AnchorName, std::uint32_t AnchorCode,
                               std::string_view Name, TOvsDevType Type) const;
    std::uint32_t CanDeleteBranch(std::string_view Name) const;
    std::uint32_t CanMoveBranch(std::string_view DeviceName, std::string_view AnchorName,
                                std::uint32_t AnchorCode) const;
    std::uint32_t CanRenameDevice(std::uint32_t Id, std::string_view NewName) const;
    std::unique_ptr<TChildList> GetChildDeviceList(std::uint32_t AnchorId, TOvsDevType Type) const;

    // Set by the owning map just before it frees the list.
    bool FOwnsDevices = false;

private:
    void Notify(std::uint32_t code, std::intptr_t tag);
    int LastDescendantIndex(int Index) const;
    void AppendChildId(std::uint32_t ParentId, std::uint32_t ChildId);
    TNetMapDevice* Keep(std::unique_ptr<TNetMapDevice> Device);
    void Unindex(TNetMapDevice* Device);

    iNetMapOwner* FOwner = nullptr;
    TDeviceRefList FList;
    TRBTree64<TNetMapDevice> FRBTree64;
    int FIndex = -1;
    std::uint32_t FNetMapVersion = 0;
    std::uint32_t FAgentTranID = 0;
    std::uint32_t FNumDevices = 0;
    int FSelectedDeviceIndex = -1;
    std::uint32_t FNextDeviceId = 0;
    std::string FLastSelectedDeviceName;
    // Records this list made (from notifications and local inserts). They
    // stay alive as long as the list, so that references held by pending
    // commands and by result lists stay valid after a new notification.
    std::vector<std::unique_ptr<TNetMapDevice>> FMade;
};

// ---- device relations ----------------------------------------------------------

// Device-type codes as the relations reply carries them (0 .. 71).
using TOvsDevTypeSet = std::bitset<72>;
using TDisallowedSet = std::bitset<256>;

struct TChildDevice {
    TOvsDevType DeviceTypeID = TOvsDevType::ldiNull;
    std::uint32_t NumAllowed = 0;
    std::uint32_t MaxDepth = 0;
};

// Counts of 2^31 - 1 and above mean no limit.
inline constexpr std::uint32_t NoChildLimit = 2147483647u;

// One slot: the child types it admits, keyed by type code.
class TChildList {
public:
    TChildList() { FTree.OwnsObjects = true; }
    void Add(TOvsDevType DeviceTypeId, std::uint32_t NumAllowed, std::uint32_t MaxDepth);
    bool Find(TOvsDevType DeviceTypeId, std::uint32_t& NumAllowed, std::uint32_t& MaxDepth) const;
    bool Includes(TOvsDevType DeviceTypeId) const;
    int Count() const { return FTree.count(); }
    // The records in type order.
    std::vector<TChildDevice> Items() const;

private:
    TRBTree<TChildDevice> FTree;
};

class TSupportedDevice {
public:
    TOvsDevType DeviceTypeID = TOvsDevType::ldiNull;
    std::uint32_t SlotsCount = 0;
    std::vector<std::unique_ptr<TChildList>> Slot;  // slots with child types, in order
    TDisallowedSet DisallowedDescendants;
    TOvsDevTypeSet Parents;

    TChildList* Add(const TOvsDevTypeSet& AllowedChildTypes, std::uint32_t NumAllowed,
                    std::uint32_t MaxDepth);
    int CurrentSlot() const { return FCurrentSlot; }
    void Reset() { FCurrentSlot = -1; }
    bool HasNext() const { return FCurrentSlot < static_cast<int>(Slot.size()) - 1; }
    TChildList* Next();
    TChildList* Current() const;
    void BeginAccess() { FAccessStack.push_back(FCurrentSlot); }
    void EndAccess();

private:
    int FCurrentSlot = -1;
    std::vector<int> FAccessStack;
};

class TDeviceRelationMap {
public:
    TDeviceRelationMap() = default;
    // Reads a relations reply positioned after its transaction number. A
    // malformed (truncated) reply gives a map without entries and sets
    // Malformed.
    explicit TDeviceRelationMap(TQelStream& msg);
    TDeviceRelationMap(const TDeviceRelationMap&) = delete;
    TDeviceRelationMap& operator=(const TDeviceRelationMap&) = delete;

    std::uint32_t nSupportedDevices = 0;
    std::vector<std::unique_ptr<TSupportedDevice>> SupportedDevices;

    bool Malformed() const { return FMalformed; }
    TSupportedDevice* GetChildDeviceList(TOvsDevType Type) const;
    TOvsDevTypeSet GetParentDeviceList(TOvsDevType Type) const;
    int SlotCount(TOvsDevType Type) const;
    TDisallowedSet DisallowedDescendants(TOvsDevType Type) const;
    const TOrvaneDeviceTypeSet& SupportedDeviceTypes() const { return FSupportedDeviceTypes; }

private:
    bool Read(TQelStream& msg);
    TOrvaneDeviceTypeSet FSupportedDeviceTypes;
    bool FMalformed = false;
};

// Outcome codes of the edit checks.
enum : std::uint32_t {
    ecAllowed = 0,
    ecVersionRefused = 101, // the server's acknowledgement: the quoted map version is not its current one
    ecNameInvalid = 102,    // name invalid or used (add, rename); device to move not found
    ecNotFound = 103,       // device not found (delete, rename); anchor not found (move)
    ecCannotAttach = 108,
    ecUnknownType = 109,
    ecNameUsed = 110,
    ecSameName = 111,
};

// ---- the network-map component --------------------------------------------------
//
// TQelNetworkMap (target quorvel_netmap_components) keeps the server's map
// and relations current from the server's notifications and turns the
// user's map edits into commands: each edit is checked, previewed at once in
// the local list and queued; Apply sends the queue one acknowledged command
// at a time, optionally inside a server batch. A refused command ends the
// apply: the map is asked for again unless locked (so the previews go),
// and the observers hear nmApplyRefused.

class TQelNetworkMap;

// Observer codes of the component (beyond those of the device list).
enum : std::uint32_t {
    nmMapRead = 3,            // tag: agent transaction of the notification
    nmAccessLevel = 19,       // tag: access level
    nmDeviceAdded = 36,       // tag: TNetMapDevice* (the new, selected device)
    nmDeleteSent = 37,        // tag: TNameHolder*
    nmBranchRemoved = 42,     // tag: object id of the branch root
    nmBranchRestored = 43,    // tag: object id of the branch root
    nmBranchMoved = 53,       // tag: object id of the branch root
    nmApplyRefused = 56,      // an apply ended on a refused command; tag: the refusal's code
    nmRelationsRead = 72,     // tag: 0
};

// Error code of a notification or reply that could not be read.
inline constexpr std::int32_t nmErrMalformed = 3;

class TNetworkMapCommand {
public:
    explicit TNetworkMapCommand(TQelNetworkMap* owner) : Owner(owner) {}
    virtual ~TNetworkMapCommand() = default;
    virtual void Perform() = 0;  // send to the server
    virtual void Redo() = 0;     // apply to the local list
    virtual void Undo() = 0;     // take back from the local list
    // The codes of the server's acknowledgement that have a text.
    virtual std::string AckText(std::uint32_t code) const = 0;
    TQelNetworkMap* Owner;
};

class TAddDeviceCommand;
class TDeleteBranchCommand;
class TRenameDeviceCommand;
class TMoveBranchCommand;

class TQelNetworkMap : public TQelClientBase, public iNetMapOwner, public iNetMapDeviceList {
public:
    TQelNetworkMap();
    ~TQelNetworkMap() override;

    // ---- properties ---------------------------------------------------------------
    void SetServerConnection(TServerConnection* connection);
    bool UseBatchMode = false;
    bool ImmediateApply = false;
    std::function<void(void* Sender, std::uint32_t ObsMessage)> OnUpdated;
    std::function<void(void* Sender, TNetMapDevice* AddedDevice)> OnDeviceAdded;
    std::function<void(void* Sender)> OnChangesDiscarded;
    std::function<void(void* Sender)> OnApplyFinished;
    std::function<void(void* Sender)> OnReceivedDeviceRelationMap;

    bool Applying() const { return FApplying; }
    TNetmapDeviceList* DeviceList() const { return FDeviceList.get(); }
    const TDeviceRelationMap* DeviceRelationMap() const override { return FDeviceRelationMap.get(); }
    bool CanUndo() const { return FCommandIndex >= 0; }
    bool CanRedo() const { return FCommandIndex < static_cast<int>(FCommandList.size()) - 1; }
    void SetLocked(bool Value);
    bool Locked() const { return FLocked; }
    std::uint32_t AccessLevel() const { return FAccessLevel; }
    bool FirstLoad() const { return FFirstLoad; }
    std::uint32_t NetMapVersion() const { return FNetMapVersion; }
    int tag() const { return 0; }

    // ---- edits --------------------------------------------------------------------
    bool AddDevice(std::string_view Name, std::uint32_t AnchorCode, std::string_view AnchorName,
                   TOvsDevType DeviceType);
    bool DeleteBranch(std::string_view DeviceName);
    bool RenameDevice(std::uint32_t DeviceID, std::string_view NewName);
    bool RenameDevice(std::string_view DeviceName, std::string_view NewName);
    bool MoveBranch(std::string_view DeviceName, std::string_view AnchorName, std::uint32_t AnchorCode);
    void Apply();
    void Undo();
    void Redo();
    void Cancel();

    std::string GetUniqueName(TOvsDevType DevType) const;
    std::string GetUniqueName(std::string_view DeviceName) const;
    std::unique_ptr<TNetmapDeviceList> GetSubTree(std::uint32_t DeviceID, TOvsDevType RootType) const;
    int LoggerCount() const;
    void StartBatchMode();
    void StopBatchMode();
    void PromptNotification();

    // ---- iNetMapOwner -------------------------------------------------------------
    void NotifyUpdate(std::uint32_t code, std::intptr_t tag) override;
    void NotifySubscribers(void* Sender, std::uint32_t code, std::intptr_t tag) override {
        TQelClientBase::NotifySubscribers(Sender, code, tag);
    }
    void DisableNotifications() override { ++FUpdateCount; }
    void EnableNotifications() override { --FUpdateCount; }

    // ---- iNetMapDeviceList: forwarded to the current list ------------------------------
    TNetMapDevice* GetItem(int Index) const override;
    void SetItem(int Index, TNetMapDevice* Device) override;
    std::string GetDeviceNames() const override;
    std::string GetLoggerNames() const override;
    void Clear() override;
    int IndexOf(const TNetMapDevice* Device) const override;
    int IndexOf(std::string_view Name) const override;
    int IndexOfLastChild(std::string_view Name) const override;
    TNetMapDevice* GetDevice(std::string_view Name, bool CaseSensitive = false) const override;
    TNetMapDevice* GetDeviceById(std::uint32_t Id) const override;
    TNetMapDevice* GetDeviceParent(std::string_view Name) const override;
    void GetChildList(std::string_view Name, TNetmapDeviceList& List) const override;
    void GetChildList(std::uint32_t Id, TNetmapDeviceList& List) const override;
    Uint31Array GetDeviceParentArray(std::uint32_t Id) const override;
    void SelectDevice(std::string_view Name) override;
    TNetMapDevice* GetSelectedDevice() const override;
    int GetSelectedDeviceIndex() const override;
    void SetSelectedDeviceIndex(int Value) override;
    void Reset() override;
    bool HasNext() const override;
    TNetMapDevice* Current() const override;
    TNetMapDevice* Next() override;

    // ---- server events ---------------------------------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void DescribeDeviceRelationsExAck(std::uint32_t transNum, TQelMsg* msg) override;
    void AddDeviceAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void RenameDeviceAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void DeleteBranchAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void MoveBranchAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) override;
    void ServerConnectionNotification(std::uint32_t Status) override;

    // ---- used by the commands ----------------------------------------------------------
    void SendAddDevice(std::string_view Name, std::uint32_t AnchorCode, TOvsDevType Type,
                       std::string_view AnchorName);
    void SendDeleteBranch(std::string_view Name);
    void SendRenameDevice(std::string_view Name, std::string_view NewName);
    void SendMoveBranch(std::string_view Name, std::string_view AnchorName, std::uint32_t AnchorCode);

    std::uint32_t BatchTransNum = 0;

private:
    bool Edit(std::unique_ptr<TNetworkMapCommand> Command);
    void Acknowledged(std::uint32_t respCode);
    void TruncateCommands();
    void DiscardCommands();
    void ApplyNextCommand();
    // closeBatch false: the batch is not closed again (its stop was the message rejected).
    void FinishApply(bool closeBatch = true);
    void ReportError(std::int32_t code, const std::string& text);
    void ResetMap();

    std::unique_ptr<TNetmapDeviceList> FDeviceList;
    std::uint32_t FNetMapVersion = 0;
    std::vector<std::unique_ptr<TNetworkMapCommand>> FCommandList;
    int FCommandIndex = -1;
    std::unique_ptr<TDeviceRelationMap> FDeviceRelationMap;
    int FApplyIndex = -1;
    bool FApplying = false;
    // A command of the running apply quoted a version, was done, and the
    // map of that edit has not come yet: the server refusing the next one
    // for its version (101) means only our own edit is unseen. That command
    // is sent once more with the version of the map asked for again.
    std::uint32_t FSentVersion = 0;
    bool FOwnEditUnseen = false;
    bool FResendOnMap = false;
    int FResentIndex = -1;
    std::uint32_t FAccessLevel = 5000;
    bool FLocked = false;
    std::uint32_t FLockTransactionNumber = 0;
    bool FFirstLoad = true;
    int FUpdateCount = 0;
};

// Error texts of the map edits, group "QelNetworkMap"; empty when the code
// has none for the operation. Operations: 'a'dd, 'd'elete, 'r'ename, 'm'ove.
std::string NetworkMapErrorText(char Operation, std::uint32_t Code, bool Acknowledgement);

}  // namespace quorvel
