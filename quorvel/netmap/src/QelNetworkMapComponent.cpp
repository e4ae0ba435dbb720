// The network-map component: server events, the edit queue and its apply.
#include "quorvel/netmap/QelNetworkMap.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/netmap/Settings.h"

#include "qel/platform/codepage.h"

#include <cstdio>

namespace quorvel {

namespace {

const char* const kGroup = "QelNetworkMap";

// The message type of Batch Mode Stop.
constexpr std::uint32_t kBatchModeStopType = 171;

std::string Text(const char* key, const char* def) { return GetTranslatedString(key, kGroup, def); }

std::string Hex(const TQelMsg* msg) {
    if (!msg) return std::string();
    return msg->toStr();
}

}  // namespace

std::string NetworkMapErrorText(char op, std::uint32_t code, bool ack) {
    const bool move = op == 'm';
    switch (code) {
    case 101:
        if (ack) return Text("OVRS_NetmapVersionInvalid", "The network map version supplied is invalid.");
        break;
    case 102:
        if (move) return Text("OVRS_MoveBranch_RootNotFound", "The specifed branch root could not be found.");
        if (op == 'a' || op == 'r')
            return Text("OVRS_DeviceNameInvalid", "The device name supplied is either a duplicate or is invalid.");
        break;
    case 103:
        if (move) return Text("OVRS_MoveBranch_AnchorNotFound", "The specified anchor device could not be found.");
        if (op == 'd' || op == 'r') return Text("OVRS_UnknownDevice", "The indicated station does not exist.");
        break;
    case 104:
        if (ack && op != 'a')
            return Text("OVRS_DeviceIsBeingEdited",
                        "The specified device is associate with another transaction that will modify the network map.");
        break;
    case 108:
        if (op == 'a') return Text("OVRS_UnableToAttach", "The device cannot be attached where specified.");
        break;
    case 109:
        if (op == 'a') return Text("OVRS_UnknownDeviceType", "Unknown device type.");
        break;
    case 110:
        if (op == 'r' && !ack) return Text("OVRS_NameInUse", "The name specified is already in use.");
        break;
    default: break;
    }
    return std::string();
}

// ---- commands ---------------------------------------------------------------------------

class TAddDeviceCommand final : public TNetworkMapCommand {
public:
    TAddDeviceCommand(TQelNetworkMap* o, std::string_view name, std::string_view anchor, std::uint32_t code,
                      TOvsDevType type)
        : TNetworkMapCommand(o), FName(name), FDeviceType(type), FAnchorCode(code), FAnchorName(anchor),
          FLastSelectedDeviceIndex(o->GetSelectedDeviceIndex()) {}
    void Perform() override { Owner->SendAddDevice(FName, FAnchorCode, FDeviceType, FAnchorName); }
    void Redo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l) return;
        l->InsertDevice(FAnchorName, FAnchorCode, FDevObjId, FName, FDeviceType);
        if (TNetMapDevice* d = l->GetDevice(FName, true)) FDevObjId = d->DevObjID;
        l->SelectDevice(FName);
        TNetMapDevice* sel = l->GetSelectedDevice();
        if (Owner->OnDeviceAdded) Owner->OnDeviceAdded(Owner, sel);
        Owner->NotifySubscribers(Owner, nmDeviceAdded, reinterpret_cast<std::intptr_t>(sel));
    }
    void Undo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l) return;
        l->RemoveBranch(FName);
        l->SetSelectedDeviceIndex(FLastSelectedDeviceIndex);
    }
    std::string AckText(std::uint32_t code) const override { return NetworkMapErrorText('a', code, true); }

private:
    std::string FName;
    TOvsDevType FDeviceType;
    std::uint32_t FDevObjId = 0;
    std::uint32_t FAnchorCode;
    std::string FAnchorName;
    int FLastSelectedDeviceIndex;
};

class TDeleteBranchCommand final : public TNetworkMapCommand {
public:
    TDeleteBranchCommand(TQelNetworkMap* o, std::string_view name) : TNetworkMapCommand(o), FName(name) {
        TNetmapDeviceList* l = o->DeviceList();
        FIndex = l->IndexOf(name);
        if (TNetMapDevice* d = l->GetItem(FIndex)) FDevObjId = d->DevObjID;
        FLastSelectedDeviceIndex = l->GetSelectedDeviceIndex();
    }
    void Perform() override {
        Owner->SendDeleteBranch(FName);
        TNameHolder h{FName, FDevObjId};
        Owner->NotifySubscribers(Owner, nmDeleteSent, reinterpret_cast<std::intptr_t>(&h));
    }
    void Redo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l) return;
        Branch = l->GetBranch(FIndex);
        Owner->NotifySubscribers(Owner, nmBranchRemoved, FDevObjId);
        l->RemoveBranch(FName);
        if (l->Count() > 0 && FLastSelectedDeviceIndex > 0) l->SetSelectedDeviceIndex(FLastSelectedDeviceIndex - 1);
    }
    void Undo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l || Branch.empty()) return;
        l->InsertBranch(FIndex - 1, Branch);
        if (TNetMapDevice* p = l->GetDeviceById(Branch.front()->ParentID)) p->ChildList.Add(FDevObjId);
        Owner->NotifySubscribers(Owner, nmBranchRestored, FDevObjId);
        Branch.clear();
        l->SetSelectedDeviceIndex(FLastSelectedDeviceIndex);
    }
    std::string AckText(std::uint32_t code) const override { return NetworkMapErrorText('d', code, true); }

    TDeviceRefList Branch;

private:
    std::string FName;
    std::uint32_t FDevObjId = 0;
    int FIndex = -1;
    int FLastSelectedDeviceIndex = -1;
};

class TRenameDeviceCommand final : public TNetworkMapCommand {
public:
    TRenameDeviceCommand(TQelNetworkMap* o, std::uint32_t id, std::string_view newName)
        : TNetworkMapCommand(o), FNewName(newName), FDeviceID(id) {
        if (TNetMapDevice* d = o->GetDeviceById(id)) FName = d->name;
    }
    void Perform() override { Owner->SendRenameDevice(FName, FNewName); }
    void Redo() override { Rename(FNewName, +1); }
    void Undo() override { Rename(FName, -1); }
    std::string AckText(std::uint32_t code) const override { return NetworkMapErrorText('r', code, true); }

private:
    void Rename(const std::string& name, int step) {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l) return;
        l->SetDeviceName(FDeviceID, name);
        if (TNetMapDevice* d = l->GetDeviceById(FDeviceID)) d->FRenameCount += step;
    }
    std::string FName;
    std::string FNewName;
    std::uint32_t FDeviceID;
};

class TMoveBranchCommand final : public TNetworkMapCommand {
public:
    TMoveBranchCommand(TQelNetworkMap* o, std::string_view name, std::string_view anchor, std::uint32_t code)
        : TNetworkMapCommand(o), FDeviceName(name), FAnchorName(anchor), FAnchorCode(code) {}
    void Perform() override { Owner->SendMoveBranch(FDeviceName, FAnchorName, FAnchorCode); }
    void Redo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        TNetMapDevice* d = l ? l->GetDevice(FDeviceName) : nullptr;
        if (!d) return;
        FOldAnchorName = d->ParentName;
        OldIndex = l->IndexOf(d) - 1;
        OldLevel = d->Level;
        l->RelocateBranch(FDeviceName, FAnchorName, FAnchorCode);
        Owner->NotifyUpdate(nmBranchMoved, d->DevObjID);
    }
    void Undo() override {
        TNetmapDeviceList* l = Owner->DeviceList();
        if (!l || l->IndexOf(FDeviceName) < 0) return;
        Owner->DisableNotifications();
        const int at = l->IndexOf(FDeviceName);
        TDeviceRefList branch = l->GetBranch(at);
        l->RemoveBranchAt(at);
        TNetmapDeviceList::ShiftBranchLevels(branch, OldLevel);
        Owner->EnableNotifications();
        l->InsertBranch(OldIndex, branch);
        TNetMapDevice* root = branch.front();
        root->ParentName = FOldAnchorName;
        root->ParentID = 0;
        if (TNetMapDevice* p = FOldAnchorName.empty() ? nullptr : l->GetDevice(FOldAnchorName)) {
            root->ParentID = p->DevObjID;
            p->ChildList.Add(root->DevObjID);
        }
        Owner->NotifyUpdate(nmBranchMoved, root->DevObjID);
    }
    std::string AckText(std::uint32_t code) const override { return NetworkMapErrorText('m', code, true); }

private:
    std::string FDeviceName;
    std::string FAnchorName;
    std::uint32_t FAnchorCode;
    std::string FOldAnchorName;
    int OldIndex = -1;
    int OldLevel = 0;
};

// ---- the component ------------------------------------------------------------------------

TQelNetworkMap::TQelNetworkMap() = default;

TQelNetworkMap::~TQelNetworkMap() {
    FCommandList.clear();
    if (FDeviceList) FDeviceList->FOwnsDevices = true;
    FDeviceList.reset();
    if (ServerConnection()) ServerConnection()->UnSubscribe(this);
    DisconnectFromServer();
}

void TQelNetworkMap::SetServerConnection(TServerConnection* connection) {
    if (ServerConnection() && ServerConnection() != connection) ServerConnection()->UnSubscribe(this);
    TQelClientBase::SetServerConnection(connection);
    if (connection) connection->Subscribe(this);
}

void TQelNetworkMap::NotifyUpdate(std::uint32_t code, std::intptr_t tag) {
    if (FUpdateCount > 0) return;
    NotifySubscribers(this, code, tag);
    if (OnUpdated) OnUpdated(this, code);
}

bool TQelNetworkMap::Edit(std::unique_ptr<TNetworkMapCommand> Command) {
    TruncateCommands();
    FCommandList.push_back(std::move(Command));
    ++FCommandIndex;
    FCommandList.back()->Redo();
    return true;
}

bool TQelNetworkMap::AddDevice(std::string_view Name, std::uint32_t AnchorCode, std::string_view AnchorName,
                               TOvsDevType DeviceType) {
    if (!FDeviceList) return false;
    const std::uint32_t code = FDeviceList->CanAddDevice(AnchorName, AnchorCode, Name, DeviceType);
    if (code != ecAllowed) {
        const std::string text = NetworkMapErrorText('a', code, false);
        if (!text.empty()) ReportError(static_cast<std::int32_t>(code), text);
        return false;
    }
    Edit(std::make_unique<TAddDeviceCommand>(this, Name, AnchorName, AnchorCode, DeviceType));
    if (ImmediateApply) Apply();
    NotifySubscribers(this, nmDeviceAdded,
                      reinterpret_cast<std::intptr_t>(FDeviceList ? FDeviceList->GetSelectedDevice() : nullptr));
    return true;
}

bool TQelNetworkMap::DeleteBranch(std::string_view DeviceName) {
    if (!FDeviceList) return false;
    const std::uint32_t code = FDeviceList->CanDeleteBranch(DeviceName);
    if (code != ecAllowed) {
        const std::string text = NetworkMapErrorText('d', code, false);
        if (!text.empty()) ReportError(static_cast<std::int32_t>(code), text);
        return false;
    }
    Edit(std::make_unique<TDeleteBranchCommand>(this, DeviceName));
    if (ImmediateApply)
        Apply();
    else
        NotifyUpdate(nmMapChanged, 0);
    return true;
}

bool TQelNetworkMap::RenameDevice(std::uint32_t DeviceID, std::string_view NewName) {
    if (!FDeviceList) return false;
    const std::uint32_t code = FDeviceList->CanRenameDevice(DeviceID, NewName);
    if (code != ecAllowed) {
        const std::string text = NetworkMapErrorText('r', code, false);
        if (!text.empty()) ReportError(static_cast<std::int32_t>(code), text);
        return false;
    }
    TNetMapDevice* d = FDeviceList->GetDeviceById(DeviceID);
    const std::string oldName = d ? d->name : std::string();
    Edit(std::make_unique<TRenameDeviceCommand>(this, DeviceID, NewName));
    if (ImmediateApply)
        Apply();
    else
        NotifyUpdate(nmMapChanged, 2);
    TNameHolder h{oldName + "," + std::string(NewName), DeviceID};
    NotifySubscribers(this, nmDeviceRenamed, reinterpret_cast<std::intptr_t>(&h));
    return true;
}

bool TQelNetworkMap::RenameDevice(std::string_view DeviceName, std::string_view NewName) {
    TNetMapDevice* d = FDeviceList ? FDeviceList->GetDevice(DeviceName) : nullptr;
    return d ? RenameDevice(d->DevObjID, NewName) : false;
}

bool TQelNetworkMap::MoveBranch(std::string_view DeviceName, std::string_view AnchorName, std::uint32_t AnchorCode) {
    if (!FDeviceList) return false;
    const std::uint32_t code = FDeviceList->CanMoveBranch(DeviceName, AnchorName, AnchorCode);
    if (code != ecAllowed) {
        const std::string text = NetworkMapErrorText('m', code, false);
        if (!text.empty()) ReportError(static_cast<std::int32_t>(code), text);
        return false;
    }
    Edit(std::make_unique<TMoveBranchCommand>(this, DeviceName, AnchorName, AnchorCode));
    if (ImmediateApply) Apply();
    return true;
}

void TQelNetworkMap::Undo() {
    if (FCommandIndex < 0) return;
    FCommandList[static_cast<std::size_t>(FCommandIndex)]->Undo();
    --FCommandIndex;
}

void TQelNetworkMap::Redo() {
    if (!CanRedo()) return;
    ++FCommandIndex;
    FCommandList[static_cast<std::size_t>(FCommandIndex)]->Redo();
}

void TQelNetworkMap::Cancel() {
    while (FCommandIndex >= 0) Undo();
    FCommandList.clear();
    FCommandIndex = -1;
    NotifyUpdate(nmMapChanged, 0);
}

void TQelNetworkMap::TruncateCommands() {
    FCommandList.resize(static_cast<std::size_t>(FCommandIndex + 1));
}

void TQelNetworkMap::DiscardCommands() {
    if (FApplying) return;
    if (CanUndo() && OnChangesDiscarded) OnChangesDiscarded(this);
    FCommandIndex = -1;
    FCommandList.clear();
}

void TQelNetworkMap::Apply() {
    if (FApplying) return;
    if (!Server()) {
        // Nothing can be sent without the map's session; the edits wait.
        if (OnError) OnError(this, 1, Text("STR_NoServerConnection", "There is no connection to the server."));
        return;
    }
    FApplying = true;
    TruncateCommands();
    FApplyIndex = -1;
    FOwnEditUnseen = FResendOnMap = false;
    FResentIndex = -1;
    if (UseBatchMode) {
        BatchTransNum = NextTransNumber();
        Server()->BatchModeStartCmd(BatchTransNum);
    }
    ApplyNextCommand();
}

void TQelNetworkMap::ApplyNextCommand() {
    ++FApplyIndex;
    if (FApplyIndex >= static_cast<int>(FCommandList.size())) {
        FinishApply();
        return;
    }
    FSentVersion = FNetMapVersion;
    FCommandList[static_cast<std::size_t>(FApplyIndex)]->Perform();
}

void TQelNetworkMap::FinishApply(bool closeBatch) {
    FApplying = false;
    FResendOnMap = false;
    if (closeBatch && UseBatchMode && Server()) Server()->BatchModeStopCmd(BatchTransNum);
    DiscardCommands();
    if (OnApplyFinished) OnApplyFinished(this);
}

void TQelNetworkMap::ReportError(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
    if (!FApplying) return;
    FinishApply();
    // The previews of the refused edits stay in the list until a map
    // replaces them; when the server changed nothing none would come.
    if (Server() && !FLocked) Server()->EnumerateNetworkMapCmd();
    NotifySubscribers(this, nmApplyRefused, code);
}

void TQelNetworkMap::Acknowledged(std::uint32_t respCode) {
    if (!FApplying || FApplyIndex < 0 || FApplyIndex >= static_cast<int>(FCommandList.size())) return;
    if (respCode == 0) {
        // The server sends an edit's map before its acknowledgement; when
        // it has not come, the next command quotes the version before it.
        FOwnEditUnseen = FNetMapVersion == FSentVersion;
        ApplyNextCommand();
        return;
    }
    if (respCode == ecVersionRefused && FOwnEditUnseen && FResentIndex != FApplyIndex && !FLocked && Server()) {
        // Refused only because the map of our own previous edit is late:
        // ask for the map and send this command again with its version.
        // A second refusal ends the apply as any other.
        FResentIndex = FApplyIndex;
        FResendOnMap = true;
        Server()->EnumerateNetworkMapCmd();
        return;
    }
    std::string text = FCommandList[static_cast<std::size_t>(FApplyIndex)]->AckText(respCode);
    if (text.empty()) {
        // An outcome without a text for this operation still ends the apply.
        char buf[160];
        std::snprintf(buf, sizeof buf, "%s",
                      GetTranslatedString("OVRS_ChangeRefused", kGroup, "The server refused the change (outcome %d).")
                          .c_str());
        std::string fmt = buf;
        const auto at = fmt.find("%d");
        text = at == std::string::npos ? fmt : fmt.replace(at, 2, std::to_string(respCode));
    }
    ReportError(static_cast<std::int32_t>(respCode), text);
}

void TQelNetworkMap::AddDeviceAck(std::uint32_t, std::uint32_t respCode) { Acknowledged(respCode); }
void TQelNetworkMap::RenameDeviceAck(std::uint32_t, std::uint32_t respCode) { Acknowledged(respCode); }
void TQelNetworkMap::DeleteBranchAck(std::uint32_t, std::uint32_t respCode) { Acknowledged(respCode); }
void TQelNetworkMap::MoveBranchAck(std::uint32_t, std::uint32_t respCode) { Acknowledged(respCode); }

void TQelNetworkMap::SendAddDevice(std::string_view Name, std::uint32_t AnchorCode, TOvsDevType Type,
                                   std::string_view AnchorName) {
    if (Server())
        Server()->AddDeviceCmd(NextTransNumber(), FNetMapVersion, qel::platform::codepage::utf8_to_utf16(AnchorName),
                               AnchorCode, Type, qel::platform::codepage::utf8_to_utf16(Name));
}

void TQelNetworkMap::SendDeleteBranch(std::string_view Name) {
    if (Server())
        Server()->DeleteBranchCmd(NextTransNumber(), FNetMapVersion, qel::platform::codepage::utf8_to_utf16(Name));
}

void TQelNetworkMap::SendRenameDevice(std::string_view Name, std::string_view NewName) {
    if (Server())
        Server()->RenameDeviceCmd(NextTransNumber(), FNetMapVersion, qel::platform::codepage::utf8_to_utf16(Name),
                                  qel::platform::codepage::utf8_to_utf16(NewName));
}

void TQelNetworkMap::SendMoveBranch(std::string_view Name, std::string_view AnchorName, std::uint32_t AnchorCode) {
    if (Server())
        Server()->MoveBranchCmd(NextTransNumber(), FNetMapVersion, qel::platform::codepage::utf8_to_utf16(Name),
                                qel::platform::codepage::utf8_to_utf16(AnchorName), AnchorCode);
}

void TQelNetworkMap::StartBatchMode() {
    BatchTransNum = NextTransNumber();
    if (Server()) Server()->BatchModeStartCmd(BatchTransNum);
}

void TQelNetworkMap::StopBatchMode() {
    if (Server()) Server()->BatchModeStopCmd(BatchTransNum);
}

void TQelNetworkMap::PromptNotification() {
    if (FDeviceList) NotifyUpdate(nmMapRead, FDeviceList->AgentTranID());
}

void TQelNetworkMap::SetLocked(bool Value) {
    if (Value == FLocked) return;
    FLocked = Value;
    if (Value)
        FLockTransactionNumber = NextTransNumber();
    else if (Server())
        Server()->EnumerateNetworkMapCmd();
}

std::string TQelNetworkMap::GetUniqueName(TOvsDevType DevType) const {
    return GetUniqueName(TOrvaneDevice::GetDeviceTypeName(DevType));
}

std::string TQelNetworkMap::GetUniqueName(std::string_view DeviceName) const {
    std::string candidate(DeviceName);
    if (!FDeviceList) return candidate;
    for (int n = 2; FDeviceList->GetDevice(candidate); ++n) candidate = std::string(DeviceName) + "_" + std::to_string(n);
    return candidate;
}

std::unique_ptr<TNetmapDeviceList> TQelNetworkMap::GetSubTree(std::uint32_t DeviceID, TOvsDevType RootType) const {
    auto out = std::make_unique<TNetmapDeviceList>(nullptr);
    if (!FDeviceList) return out;
    if (RootType == TOvsDevType::ldiNull) {
        out->InsertBranch(-1, FDeviceList->GetAllDevices());
        return out;
    }
    TNetMapDevice* d = FDeviceList->GetDeviceById(DeviceID);
    for (std::size_t steps = 0; d && d->DeviceType != RootType && steps <= static_cast<std::size_t>(FDeviceList->Count());
         ++steps)
        d = FDeviceList->GetDeviceParent(d);
    if (!d || d->DeviceType != RootType) return nullptr;
    out->InsertBranch(-1, FDeviceList->GetBranch(FDeviceList->IndexOf(d)));
    return out;
}

int TQelNetworkMap::LoggerCount() const {
    int n = 0;
    if (FDeviceList)
        for (TNetMapDevice* d : FDeviceList->GetAllDevices()) n += TOrvaneDevice::IsALogger(d->DeviceType) ? 1 : 0;
    return n;
}

// ---- server events -------------------------------------------------------------------------

void TQelNetworkMap::LogOnAck(std::uint32_t, bool, bool) {
    if (!Server()) return;
    Server()->EnumerateNetworkMapCmd();
    Server()->DescribeDeviceRelationsExCmd(NextTransNumber());
}

void TQelNetworkMap::NetworkMapNotification(TQelMsg* msg) {
    if (!FLocked && msg) {
        const bool made = !FDeviceList;
        if (made) FDeviceList = std::make_unique<TNetmapDeviceList>(this);
        if (!FDeviceList->LoadFromNotification(*msg)) {
            if (made) FDeviceList.reset();
            FFirstLoad = false;
            if (OnError)
                OnError(this, nmErrMalformed,
                        Text("STR_NetworkMapUnreadable", "The server sent a network map that could not be read."));
            return;
        }
        FNetMapVersion = FDeviceList->NetMapVersion();
        // FOwnEditUnseen stays: it tells of the command already sent, which
        // quoted the version before this map; a refusal of it is still ours
        // to send again.
        DiscardCommands();
        if (!FApplying) {
            NotifyUpdate(nmMapRead, FDeviceList->AgentTranID());
            NotifyUpdate(nmAccessLevel, FAccessLevel);
            SelectDevice(std::string(FDeviceList->LastSelectedDeviceName()));
        }
        if (FApplying && FResendOnMap) {
            FResendOnMap = false;
            --FApplyIndex;
            ApplyNextCommand();
        }
    }
    FFirstLoad = false;
}

void TQelNetworkMap::DescribeDeviceRelationsExAck(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    auto map = std::make_unique<TDeviceRelationMap>(*msg);
    if (map->Malformed()) {
        if (OnError)
            OnError(this, nmErrMalformed,
                    Text("STR_DeviceRelationsUnreadable", "The server sent device relations that could not be read."));
        return;
    }
    FDeviceRelationMap = std::move(map);
    NotifySubscribers(this, nmRelationsRead, 0);
    if (OnReceivedDeviceRelationMap) OnReceivedDeviceRelationMap(this);
}

void TQelNetworkMap::AnnounceAccessLevel(std::uint32_t level) {
    TQelClientBase::AnnounceAccessLevel(level);
    FAccessLevel = level;
    NotifyUpdate(nmAccessLevel, level);
}

void TQelNetworkMap::MessageRejectedNotification(TQelMsg* msg, std::uint32_t, const std::string& reason) {
    DebugTrace("Message Rejected: " + reason);
    DebugTrace("   " + Hex(msg));
    if (OnError) OnError(this, 1, reason);
    // A rejection ends the apply, and with no apply running it still closes
    // the batch and drops the waiting edits: whatever the rejected message
    // was, the edits may rest on it.
    // A rejected Batch Mode Stop is not answered with another one: a server
    // that refuses the stop would refuse it again, for ever.
    const bool applying = FApplying;
    FinishApply(!(msg && msg->msgType == kBatchModeStopType));
    if (applying) NotifySubscribers(this, nmApplyRefused, 1);
}

void TQelNetworkMap::SessionClosedNotification(std::uint32_t, const std::string&) { ResetMap(); }

void TQelNetworkMap::ServerConnectionNotification(std::uint32_t Status) {
    if (Status == scConnected) {
        Connect();
    } else if (Status == scDisconnected) {
        ResetMap();
        SetLocked(false);
    } else if (Status == scDestroying) {
        TQelClientBase::ServerConnectionNotification(Status);
    }
}

void TQelNetworkMap::ResetMap() {
    if (Server()) DisconnectFromServer();
    FApplying = false;
    FCommandIndex = -1;
    FCommandList.clear();
    if (FDeviceList) {
        FDeviceList->FOwnsDevices = true;
        FDeviceList.reset();
        NotifyUpdate(nmMapChanged, 0);
    }
}

// ---- forwarding ---------------------------------------------------------------------------

TNetMapDevice* TQelNetworkMap::GetItem(int Index) const { return FDeviceList ? FDeviceList->GetItem(Index) : nullptr; }
void TQelNetworkMap::SetItem(int Index, TNetMapDevice* Device) {
    if (FDeviceList) FDeviceList->SetItem(Index, Device);
}
std::string TQelNetworkMap::GetDeviceNames() const { return FDeviceList ? FDeviceList->GetDeviceNames() : ""; }
std::string TQelNetworkMap::GetLoggerNames() const { return FDeviceList ? FDeviceList->GetLoggerNames() : ""; }
void TQelNetworkMap::Clear() {
    if (FDeviceList) FDeviceList->Clear();
}
int TQelNetworkMap::IndexOf(const TNetMapDevice* Device) const { return FDeviceList ? FDeviceList->IndexOf(Device) : -1; }
int TQelNetworkMap::IndexOf(std::string_view Name) const { return FDeviceList ? FDeviceList->IndexOf(Name) : -1; }
int TQelNetworkMap::IndexOfLastChild(std::string_view Name) const {
    return FDeviceList ? FDeviceList->IndexOfLastChild(Name) : -1;
}
TNetMapDevice* TQelNetworkMap::GetDevice(std::string_view Name, bool CaseSensitive) const {
    return FDeviceList ? FDeviceList->GetDevice(Name, CaseSensitive) : nullptr;
}
TNetMapDevice* TQelNetworkMap::GetDeviceById(std::uint32_t Id) const {
    return FDeviceList ? FDeviceList->GetDeviceById(Id) : nullptr;
}
TNetMapDevice* TQelNetworkMap::GetDeviceParent(std::string_view Name) const {
    return FDeviceList ? FDeviceList->GetDeviceParent(Name) : nullptr;
}
void TQelNetworkMap::GetChildList(std::string_view Name, TNetmapDeviceList& List) const {
    if (FDeviceList) FDeviceList->GetChildList(Name, List);
}
void TQelNetworkMap::GetChildList(std::uint32_t Id, TNetmapDeviceList& List) const {
    if (FDeviceList) FDeviceList->GetChildList(Id, List);
}
Uint31Array TQelNetworkMap::GetDeviceParentArray(std::uint32_t Id) const {
    return FDeviceList ? FDeviceList->GetDeviceParentArray(Id) : Uint31Array{};
}
void TQelNetworkMap::SelectDevice(std::string_view Name) {
    if (FDeviceList) FDeviceList->SelectDevice(Name);
}
TNetMapDevice* TQelNetworkMap::GetSelectedDevice() const {
    return FDeviceList ? FDeviceList->GetSelectedDevice() : nullptr;
}
int TQelNetworkMap::GetSelectedDeviceIndex() const { return FDeviceList ? FDeviceList->GetSelectedDeviceIndex() : -1; }
void TQelNetworkMap::SetSelectedDeviceIndex(int Value) {
    if (FDeviceList) FDeviceList->SetSelectedDeviceIndex(Value);
}
void TQelNetworkMap::Reset() {
    if (FDeviceList) FDeviceList->Reset();
}
bool TQelNetworkMap::HasNext() const { return FDeviceList && FDeviceList->HasNext(); }
TNetMapDevice* TQelNetworkMap::Current() const { return FDeviceList ? FDeviceList->Current() : nullptr; }
TNetMapDevice* TQelNetworkMap::Next() { return FDeviceList ? FDeviceList->Next() : nullptr; }

}  // namespace quorvel
