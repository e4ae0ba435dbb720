#include "quorvel/netmap/QelNetworkMap.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mainloop.h"
#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <limits>
#include <unordered_set>

namespace quorvel {

namespace {

// Smallest device record on the wire: type, id, name length, level.
constexpr std::size_t kMinDeviceRecord = 16;

// Level arithmetic that cannot overflow, whatever levels a map came with.
int ShiftedLevel(std::int64_t level, std::int64_t delta) {
    return static_cast<int>(std::clamp<std::int64_t>(level + delta, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

constexpr std::string_view kForbiddenNameChars = "\"*/:<>?\\^|";

std::string Quoted(std::string_view s) {
    std::string out = "\"";
    out += s;
    out += '"';
    return out;
}

std::string AddDevicePrefix(const TNetMapDevice& d) {
    return "Add-Device " + TOrvaneDevice::GetDeviceTypeName(d.DeviceType) + " <DeviceName>" +
           Quoted(d.name);
}

}  // namespace

// ---- TNetMapDevice ----------------------------------------------------------

std::string TNetMapDevice::ClipboardString() const {
    return AddDevicePrefix(*this) + (TOrvaneDevice::IsARootLevelDevice(DeviceType)
                                         ? " after <AnchorName>;"
                                         : " as-child <AnchorName>;");
}

// ---- TNetmapDeviceList: contents ----------------------------------------------

namespace {
// Milliseconds of the main loop's clock, or of the steady clock without a loop.
std::uint32_t TickCount() {
    if (qel::platform::has_main_loop()) return qel::platform::main_loop().tick_ms();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

TNetmapDeviceList::TNetmapDeviceList(iNetMapOwner* Owner) : TNetmapDeviceList(Owner, TickCount()) {}

TNetmapDeviceList::TNetmapDeviceList(iNetMapOwner* Owner, std::uint32_t tickCount)
    : FOwner(Owner), FNextDeviceId(tickCount) {}

TNetmapDeviceList::~TNetmapDeviceList() { Clear(); }

TNetMapDevice* TNetmapDeviceList::GetItem(int Index) const {
    return Index >= 0 && Index < Count() ? FList[Index] : nullptr;
}

void TNetmapDeviceList::SetItem(int Index, TNetMapDevice* Device) {
    if (Index >= 0 && Index < Count()) FList[Index] = Device;
}

void TNetmapDeviceList::Clear() {
    if (FOwnsDevices) {
        // Each listed record once: those this list made go with their
        // keeper, the others are deleted.
        std::unordered_set<const TNetMapDevice*> made;
        made.reserve(FMade.size());
        for (const auto& p : FMade) made.insert(p.get());
        std::unordered_set<const TNetMapDevice*> listed;
        listed.reserve(FList.size());
        for (TNetMapDevice* d : FList)
            if (listed.insert(d).second && !made.count(d)) delete d;
        std::erase_if(FMade, [&](const auto& p) { return listed.count(p.get()) != 0; });
    }
    FRBTree64.Clear();
    FList.clear();
}

int TNetmapDeviceList::Add(TNetMapDevice* Device) {
    FList.push_back(Device);
    FRBTree64.Add(Device->DevObjID, Device);
    return Count() - 1;
}

void TNetmapDeviceList::InsertAt(int Index, TNetMapDevice* Device) {
    Index = std::clamp(Index, 0, Count());
    FList.insert(FList.begin() + Index, Device);
    FRBTree64.Add(Device->DevObjID, Device);
}

TNetMapDevice* TNetmapDeviceList::Keep(std::unique_ptr<TNetMapDevice> Device) {
    FMade.push_back(std::move(Device));
    return FMade.back().get();
}

void TNetmapDeviceList::Unindex(TNetMapDevice* Device) {
    // The index holds the first record entered under an id; leave another
    // record's entry alone.
    if (FRBTree64.Find(Device->DevObjID) == Device) FRBTree64.Remove(Device->DevObjID);
}

bool TNetmapDeviceList::LoadFromNotification(TQelStream& msg) {
    if (msg.Remaining() < 12) return false;
    const std::uint32_t version = msg.readUInt31();
    const std::uint32_t agentTran = msg.readUInt31();
    const std::uint32_t count = msg.readUInt31();

    // Decode everything first: a malformed body changes nothing.
    std::vector<std::unique_ptr<TNetMapDevice>> records;
    records.reserve(std::min<std::size_t>(count, msg.Remaining() / kMinDeviceRecord));
    for (std::uint32_t i = 0; i < count; ++i) {
        if (msg.Remaining() < kMinDeviceRecord) return false;
        auto d = std::make_unique<TNetMapDevice>();
        d->DeviceType = TOrvaneDevice::IntToDevType(static_cast<std::int32_t>(msg.readUInt31()));
        d->DevObjID = msg.readUInt31();
        const std::uint32_t units = msg.readUInt31();
        if (units > (msg.Remaining() - 4) / 2) return false;  // the level must follow
        d->name = qel::platform::codepage::utf16_to_utf8(msg.readUnicodeStringLen(units));
        const std::uint32_t level = msg.readUInt31();
        if (level > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) return false;
        d->Level = static_cast<int>(level);
        d->InServer = true;
        d->Expanded = true;
        records.push_back(std::move(d));
    }

    Clear();
    FNetMapVersion = version;
    FAgentTranID = agentTran;
    FNumDevices = count;
    FList.reserve(records.size());
    std::vector<TNetMapDevice*> stack;
    std::int64_t previous = -1;
    for (auto& owned : records) {
        TNetMapDevice* d = Keep(std::move(owned));
        const std::int64_t level = d->Level;
        if (previous < level) {
            stack.push_back(d);
        } else if (level < previous) {
            for (std::int64_t n = previous - level + 1; n > 0 && !stack.empty(); --n) stack.pop_back();
            stack.push_back(d);
        } else {
            if (!stack.empty()) stack.pop_back();
            stack.push_back(d);
        }
        if (stack.size() < 2) {
            d->ParentID = 0;
            d->ParentName.clear();
        } else {
            TNetMapDevice* parent = stack[stack.size() - 2];
            d->ParentID = parent->DevObjID;
            d->ParentName = parent->name;
            parent->ChildList.Add(d->DevObjID);
        }
        previous = level;
        Add(d);
    }
    if (count != 0) {
        if (FLastSelectedDeviceName.empty()) SetSelectedDeviceIndex(0);
        SelectDevice(std::string(FLastSelectedDeviceName));
    }
    return true;
}

// ---- look-ups -----------------------------------------------------------------

int TNetmapDeviceList::IndexOf(const TNetMapDevice* Device) const {
    auto it = std::find(FList.begin(), FList.end(), Device);
    return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

int TNetmapDeviceList::IndexOf(std::string_view Name) const {
    for (int i = 0; i < Count(); ++i)
        if (text::same(FList[i]->name, Name)) return i;
    return -1;
}

int TNetmapDeviceList::LastDescendantIndex(int Index) const {
    const int level = FList[Index]->Level;
    while (Index + 1 < Count() && FList[Index + 1]->Level > level) ++Index;
    return Index;
}

int TNetmapDeviceList::IndexOfLastChild(std::string_view Name) const {
    if (Name.empty()) return Count() - 1;
    int i = IndexOf(Name);
    return i < 0 ? -1 : LastDescendantIndex(i);
}

TNetMapDevice* TNetmapDeviceList::GetDevice(std::string_view Name, bool CaseSensitive) const {
    TNetMapDevice* d = GetItem(IndexOf(Name));
    if (d && CaseSensitive && d->name != Name) return nullptr;
    return d;
}

TNetMapDevice* TNetmapDeviceList::GetDeviceById(std::uint32_t Id) const {
    return FRBTree64.Find(Id);
}

TNetMapDevice* TNetmapDeviceList::GetDeviceParent(const TNetMapDevice* Device) const {
    if (!Device || Device->ParentID == 0 || IndexOf(Device) < 0) return nullptr;
    return GetDeviceById(Device->ParentID);
}

TNetMapDevice* TNetmapDeviceList::GetDeviceParent(std::string_view Name) const {
    return GetDeviceParent(GetDevice(Name));
}

TNetMapDevice* TNetmapDeviceList::GetDeviceParent(std::uint32_t Id) const {
    return GetDeviceParent(GetDeviceById(Id));
}

void TNetmapDeviceList::GetChildList(std::string_view Name, TNetmapDeviceList& List) const {
    for (TNetMapDevice* d : FList)
        if (text::same(d->ParentName, Name)) List.Add(d);
}

void TNetmapDeviceList::GetChildList(std::uint32_t Id, TNetmapDeviceList& List) const {
    const TNetMapDevice* d = GetDeviceById(Id);
    if (!d) return;
    for (int i = 0; i < d->ChildList.Count(); ++i)
        if (TNetMapDevice* c = GetDeviceById(static_cast<std::uint32_t>(d->ChildList.Get(i))))
            List.Add(c);
}

Uint31Array TNetmapDeviceList::GetDeviceParentArray(std::uint32_t Id) const {
    Uint31Array out;
    // A walk up never takes more steps than there are devices.
    for (const TNetMapDevice* d = GetDeviceById(Id); d && static_cast<int>(out.size()) <= Count();
         d = GetDeviceParent(d))
        out.push_back(static_cast<std::uint32_t>(d->DeviceType));
    return out;
}

std::unique_ptr<TNetmapDeviceList> TNetmapDeviceList::GetSubTree(std::uint32_t Id,
                                                                 TOvsDevType RootType) const {
    int index = 0;
    if (RootType != TOvsDevType::ldiNull) {
        const TNetMapDevice* d = GetDeviceById(Id);
        for (int steps = 0; d && d->DeviceType != RootType && steps <= Count(); ++steps)
            d = GetDeviceParent(d);
        if (!d || d->DeviceType != RootType) return nullptr;
        index = IndexOf(d);
    }
    auto result = std::make_unique<TNetmapDeviceList>(nullptr, FNextDeviceId);
    result->InsertBranch(-1, GetBranch(index));
    return result;
}

TDeviceRefList TNetmapDeviceList::GetBranch(int Index) const {
    if (Index < 0 || Index >= Count()) return {};
    const int last = LastDescendantIndex(Index);
    return TDeviceRefList(FList.begin() + Index, FList.begin() + last + 1);
}

int TNetmapDeviceList::InServerCount() const {
    return static_cast<int>(std::count_if(FList.begin(), FList.end(),
                                          [](const TNetMapDevice* d) { return d->InServer; }));
}

std::string TNetmapDeviceList::GetDeviceNames() const {
    std::string s;
    for (const TNetMapDevice* d : FList) s += d->name + "\r\n";
    return s;
}

std::string TNetmapDeviceList::GetLoggerNames() const {
    std::string s;
    for (const TNetMapDevice* d : FList)
        if (TOrvaneDevice::IsALogger(d->DeviceType)) s += d->name + "\r\n";
    return s;
}

std::string TNetmapDeviceList::GetBranchClipboardString(std::uint32_t Id) const {
    const TNetMapDevice* root = GetDeviceById(Id);
    if (!root) return {};
    TDeviceRefList branch = GetBranch(IndexOf(root));
    std::string s;
    for (std::size_t i = 0; i < branch.size(); ++i) {
        if (i == 0) s += branch[i]->ClipboardString();
        else
            s += AddDevicePrefix(*branch[i]) + " as-child <DeviceName>" +
                 Quoted(branch[i]->ParentName) + ";";
        s += "\r\n";
    }
    return s;
}

// ---- selection and iteration ------------------------------------------------------

void TNetmapDeviceList::Notify(std::uint32_t code, std::intptr_t tag) {
    if (FOwner) FOwner->NotifyUpdate(code, tag);
}

void TNetmapDeviceList::SelectDevice(std::string_view Name) {
    int i = IndexOf(Name);
    if (i >= 0) SetSelectedDeviceIndex(i);
}

void TNetmapDeviceList::SetSelectedDeviceByID(std::uint32_t Id) {
    for (int i = 0; i < Count(); ++i)
        if (FList[i]->DevObjID == Id) {
            SetSelectedDeviceIndex(i);
            return;
        }
    SetSelectedDeviceIndex(0);
}

TNetMapDevice* TNetmapDeviceList::GetSelectedDevice() const { return GetItem(FSelectedDeviceIndex); }

void TNetmapDeviceList::SetSelectedDeviceIndex(int Value) {
    const bool belowCount = Value < Count();
    if (belowCount) FSelectedDeviceIndex = Value;
    else if (Count() > 0) FSelectedDeviceIndex = Count() - 1;
    else {
        FSelectedDeviceIndex = -1;
        return;
    }
    if (TNetMapDevice* d = GetItem(FSelectedDeviceIndex)) {
        if (!d->name.empty()) FLastSelectedDeviceName = d->name;
        Notify(nmSelectionChanged, d->DevObjID);
    } else if (belowCount && FSelectedDeviceIndex == -1) {
        Notify(nmSelectionChanged, 0);
    }
}

TNetMapDevice* TNetmapDeviceList::Current() const { return GetItem(FIndex); }

TNetMapDevice* TNetmapDeviceList::Next() {
    if (FIndex < Count()) ++FIndex;
    return Current();
}

// ---- names ------------------------------------------------------------------------

bool TNetmapDeviceList::IsValidDeviceName(std::string_view Name) {
    return Name.find_first_of(kForbiddenNameChars) == std::string_view::npos;
}

bool TNetmapDeviceList::IsValidStationName(std::string_view Name) {
    for (std::string_view reserved : {"CON", "PRN", "AUX", "NUL"})
        if (text::same_ascii(Name, reserved)) return false;
    if (Name.size() == 4 &&
        (text::same_ascii(Name.substr(0, 3), "COM") || text::same_ascii(Name.substr(0, 3), "LPT")) && Name[3] >= '1' &&
        Name[3] <= '9')
        return false;
    return IsValidDeviceName(Name);
}

// ---- local edits --------------------------------------------------------------------

void TNetmapDeviceList::AppendChildId(std::uint32_t ParentId, std::uint32_t ChildId) {
    if (ParentId == 0) return;
    if (TNetMapDevice* p = GetDeviceById(ParentId)) p->ChildList.Add(ChildId);
}

void TNetmapDeviceList::InsertDevice(std::string_view AnchorName, std::uint32_t AnchorCode,
                                     std::uint32_t ObjId, std::string_view Name, TOvsDevType Type) {
    TNetMapDevice* anchor = GetDevice(AnchorName);
    auto made = std::make_unique<TNetMapDevice>();
    made->name = std::string(Name);
    made->DeviceType = Type;
    made->DevObjID = ObjId != 0 ? ObjId : NewDeviceId();
    made->InServer = false;
    made->Expanded = true;
    TNetMapDevice* d = Keep(std::move(made));

    int at;
    if (anchor && (AnchorCode == acBefore || AnchorCode == acAfter)) {
        d->Level = anchor->Level;
        d->ParentName = anchor->ParentName;
        d->ParentID = anchor->ParentID;
        AppendChildId(anchor->ParentID, d->DevObjID);
        at = AnchorCode == acBefore ? IndexOf(anchor) : LastDescendantIndex(IndexOf(anchor)) + 1;
    } else if (anchor) {
        d->Level = ShiftedLevel(anchor->Level, 1);
        d->ParentName = anchor->name;
        d->ParentID = anchor->DevObjID;
        anchor->ChildList.Add(d->DevObjID);
        at = LastDescendantIndex(IndexOf(anchor)) + 1;
    } else {
        // No anchor: a new root device at the end of the list.
        d->Level = 0;
        at = Count();
    }
    InsertAt(at, d);
    Notify(nmMapChanged, 0);
}

void TNetmapDeviceList::RemoveBranch(std::string_view Name) {
    int i = IndexOf(Name);
    if (i >= 0) RemoveBranchAt(i);
}

void TNetmapDeviceList::RemoveBranchAt(int Index) {
    if (Index < 0 || Index >= Count()) return;
    TNetMapDevice* root = FList[Index];
    if (TNetMapDevice* parent = GetDeviceParent(root)) parent->ChildList.Remove(root->DevObjID);
    const int last = LastDescendantIndex(Index);
    for (int i = Index; i <= last; ++i) Unindex(FList[i]);
    FList.erase(FList.begin() + Index, FList.begin() + last + 1);
    Notify(nmMapChanged, 0);
    const TNetMapDevice* sel = GetSelectedDevice();
    Notify(nmSelectionChanged, sel ? sel->DevObjID : 0);
}

void TNetmapDeviceList::RelocateBranch(std::string_view DeviceName, std::string_view AnchorName,
                                       std::uint32_t AnchorCode) {
    const int index = IndexOf(DeviceName);
    TNetMapDevice* anchor = GetDevice(AnchorName);
    if (index < 0 || !anchor || AnchorCode > acAfter) return;
    TDeviceRefList branch = GetBranch(index);
    // A branch cannot move into itself.
    if (std::find(branch.begin(), branch.end(), anchor) != branch.end()) return;

    if (FOwner) FOwner->DisableNotifications();
    RemoveBranchAt(index);
    TNetMapDevice* root = branch.front();
    int at;
    if (AnchorCode == acAsChild) {
        at = LastDescendantIndex(IndexOf(anchor)) + 1;
        ShiftBranchLevels(branch, ShiftedLevel(anchor->Level, 1));
        root->ParentName = anchor->name;
        root->ParentID = anchor->DevObjID;
        anchor->ChildList.Add(root->DevObjID);
    } else {
        at = AnchorCode == acBefore ? IndexOf(anchor) : LastDescendantIndex(IndexOf(anchor)) + 1;
        ShiftBranchLevels(branch, anchor->Level);
        root->ParentName = anchor->ParentName;
        root->ParentID = anchor->ParentID;
        AppendChildId(anchor->ParentID, root->DevObjID);
    }
    for (TNetMapDevice* d : branch) InsertAt(at++, d);
    if (FOwner) FOwner->EnableNotifications();
    Notify(nmMapChanged, 0);
}

void TNetmapDeviceList::InsertBranch(int Index, const TDeviceRefList& Branch) {
    int at = Index;
    for (TNetMapDevice* d : Branch) InsertAt(++at, d);
    if (FSelectedDeviceIndex == -1) SetSelectedDeviceIndex(0);
    Notify(nmMapChanged, 0);
}

void TNetmapDeviceList::SetDeviceName(std::uint32_t Id, std::string_view Name) {
    TNetMapDevice* d = GetDeviceById(Id);
    if (!d) return;
    d->name = std::string(Name);
    Notify(nmMapChanged, 0);
    if (FOwner) {
        TNameHolder holder{d->name, Id};
        FOwner->NotifySubscribers(this, nmDeviceRenamed, reinterpret_cast<std::intptr_t>(&holder));
    }
}

std::uint32_t TNetmapDeviceList::NewDeviceId() {
    auto used = [this](std::uint32_t id) {
        return std::any_of(FList.begin(), FList.end(),
                           [id](const TNetMapDevice* d) { return d->DevObjID == id; });
    };
    do ++FNextDeviceId;
    while (used(FNextDeviceId));
    return FNextDeviceId;
}

void TNetmapDeviceList::ShiftBranchLevels(const TDeviceRefList& Branch, int NewRootLevel) {
    if (Branch.empty()) return;
    const std::int64_t delta = std::int64_t{NewRootLevel} - Branch.front()->Level;
    for (TNetMapDevice* d : Branch) d->Level = ShiftedLevel(d->Level, delta);
}

// ---- device relations -------------------------------------------------------------

void TChildList::Add(TOvsDevType DeviceTypeId, std::uint32_t NumAllowed, std::uint32_t MaxDepth) {
    const auto key = static_cast<std::int32_t>(DeviceTypeId);
    if (FTree.Find(key)) return;
    FTree.Add(key, new TChildDevice{DeviceTypeId, NumAllowed, MaxDepth});
}

bool TChildList::Find(TOvsDevType DeviceTypeId, std::uint32_t& NumAllowed,
                      std::uint32_t& MaxDepth) const {
    const TChildDevice* c = FTree.Find(static_cast<std::int32_t>(DeviceTypeId));
    if (!c) return false;
    NumAllowed = c->NumAllowed;
    MaxDepth = c->MaxDepth;
    return true;
}

bool TChildList::Includes(TOvsDevType DeviceTypeId) const {
    return FTree.Find(static_cast<std::int32_t>(DeviceTypeId)) != nullptr;
}

std::vector<TChildDevice> TChildList::Items() const {
    std::vector<TChildDevice> out;
    for (std::int32_t code = 0; code < static_cast<std::int32_t>(TOvsDevTypeSet().size()); ++code)
        if (const TChildDevice* c = FTree.Find(code)) out.push_back(*c);
    return out;
}

TChildList* TSupportedDevice::Add(const TOvsDevTypeSet& AllowedChildTypes, std::uint32_t NumAllowed,
                                  std::uint32_t MaxDepth) {
    auto slot = std::make_unique<TChildList>();
    for (int code = 1; code <= DevTypeCount; ++code)
        if (AllowedChildTypes.test(static_cast<std::size_t>(code)))
            slot->Add(TOrvaneDevice::IntToDevType(code), NumAllowed, MaxDepth);
    Slot.push_back(std::move(slot));
    return Slot.back().get();
}

TChildList* TSupportedDevice::Next() {
    if (FCurrentSlot < static_cast<int>(Slot.size())) ++FCurrentSlot;
    return Current();
}

TChildList* TSupportedDevice::Current() const {
    return FCurrentSlot >= 0 && FCurrentSlot < static_cast<int>(Slot.size()) ? Slot[FCurrentSlot].get()
                                                                             : nullptr;
}

void TSupportedDevice::EndAccess() {
    if (FAccessStack.empty()) return;
    FCurrentSlot = FAccessStack.back();
    FAccessStack.pop_back();
}

TDeviceRelationMap::TDeviceRelationMap(TQelStream& msg) {
    if (!Read(msg)) {
        nSupportedDevices = 0;
        SupportedDevices.clear();
        FSupportedDeviceTypes.reset();
        FMalformed = true;
    }
}

bool TDeviceRelationMap::Read(TQelStream& msg) {
    const TOvsDevTypeSet typeCodes;  // the codes a relations reply names
    auto have = [&msg](std::uint64_t words) { return msg.Remaining() / 4 >= words; };
    if (!have(1)) return false;
    nSupportedDevices = msg.readUInt31();
    for (std::uint32_t i = 0; i < nSupportedDevices; ++i) {
        if (!have(3)) return false;
        auto entry = std::make_unique<TSupportedDevice>();
        const std::uint32_t type = msg.readUInt31();
        entry->DeviceTypeID = TOrvaneDevice::IntToDevType(static_cast<std::int32_t>(type));
        if (type < FSupportedDeviceTypes.size()) FSupportedDeviceTypes.set(type);
        const std::uint32_t disallowed = msg.readUInt31();
        if (!have(std::uint64_t{disallowed} + 1)) return false;
        for (std::uint32_t k = 0; k < disallowed; ++k) {
            const std::uint32_t code = msg.readUInt31();
            if (code < entry->DisallowedDescendants.size()) entry->DisallowedDescendants.set(code);
        }
        entry->SlotsCount = msg.readUInt31();
        for (std::uint32_t s = 0; s < entry->SlotsCount; ++s) {
            if (!have(1)) return false;
            const std::uint32_t children = msg.readUInt31();
            if (children == 0) continue;
            if (!have(std::uint64_t{children} + 2)) return false;
            TOvsDevTypeSet types;
            for (std::uint32_t k = 0; k < children; ++k) {
                const std::uint32_t code = msg.readUInt31();
                if (code < typeCodes.size()) types.set(code);
            }
            const std::uint32_t numAllowed = msg.readUInt31();
            const std::uint32_t maxDepth = msg.readUInt31();
            entry->Add(types, numAllowed, maxDepth);
        }
        SupportedDevices.push_back(std::move(entry));
    }
    for (const auto& d : SupportedDevices) {
        const auto dType = static_cast<std::uint32_t>(d->DeviceTypeID);
        if (dType >= typeCodes.size()) continue;
        for (const auto& e : SupportedDevices)
            if (std::any_of(d->Slot.begin(), d->Slot.end(),
                            [&e](const auto& slot) { return slot->Includes(e->DeviceTypeID); }))
                e->Parents.set(dType);
    }
    return true;
}

TSupportedDevice* TDeviceRelationMap::GetChildDeviceList(TOvsDevType Type) const {
    for (const auto& d : SupportedDevices)
        if (d->DeviceTypeID == Type) return d.get();
    return nullptr;
}

TOvsDevTypeSet TDeviceRelationMap::GetParentDeviceList(TOvsDevType Type) const {
    const TSupportedDevice* d = GetChildDeviceList(Type);
    return d ? d->Parents : TOvsDevTypeSet();
}

int TDeviceRelationMap::SlotCount(TOvsDevType Type) const {
    const TSupportedDevice* d = GetChildDeviceList(Type);
    return d ? static_cast<int>(d->SlotsCount) : 0;
}

TDisallowedSet TDeviceRelationMap::DisallowedDescendants(TOvsDevType Type) const {
    const TSupportedDevice* d = GetChildDeviceList(Type);
    return d ? d->DisallowedDescendants : TDisallowedSet();
}

// ---- edit checks ------------------------------------------------------------------

bool TNetmapDeviceList::CanAttachDevice(std::uint32_t ParentId, TOvsDevType ChildType) const {
    const TNetMapDevice* parent = GetDeviceById(ParentId);
    if (!parent) return false;
    const TDeviceRelationMap* relations = FOwner ? FOwner->DeviceRelationMap() : nullptr;
    TSupportedDevice* entry = relations ? relations->GetChildDeviceList(parent->DeviceType) : nullptr;
    if (!entry) return false;

    // Run of devices of the parent's type, from the parent upward.
    std::uint64_t run = 0;
    for (const TNetMapDevice* d = parent; d && d->DeviceType == parent->DeviceType && run <= FList.size();
         d = GetDeviceParent(d))
        ++run;
    const TDeviceRefList branch = GetBranch(IndexOf(parent));

    bool allowed = false;
    entry->BeginAccess();
    entry->Reset();
    while (!allowed && entry->HasNext()) {
        const TChildList* slot = entry->Next();
        std::uint32_t numAllowed = 0, maxDepth = 0;
        if (!slot->Find(ChildType, numAllowed, maxDepth)) continue;
        if (numAllowed < NoChildLimit) {
            const auto taken = std::count_if(branch.begin(), branch.end(), [&](const TNetMapDevice* d) {
                return std::int64_t{d->Level} == std::int64_t{parent->Level} + 1 && slot->Includes(d->DeviceType);
            });
            if (static_cast<std::uint64_t>(taken) >= numAllowed) continue;
        }
        allowed = run <= maxDepth;
    }
    entry->EndAccess();
    return allowed;
}

std::uint32_t TNetmapDeviceList::CanAddDevice(std::string_view AnchorName, std::uint32_t AnchorCode,
                                              std::string_view Name, TOvsDevType Type) const {
    std::uint32_t code = ecAllowed;
    if (IndexOf(Name) >= 0) code = ecNameInvalid;
    if (Name.find_first_of("\\/:*?<>|\"") != std::string_view::npos) code = ecNameInvalid;
    const TNetMapDevice* anchor = GetDevice(AnchorName);
    if (!anchor) {
        if (!AnchorName.empty()) code = ecCannotAttach;
    } else if (AnchorCode == acBefore || AnchorCode == acAfter) {
        const TNetMapDevice* parent = anchor->ParentName.empty() ? nullptr : GetDevice(anchor->ParentName);
        if (parent && !CanAttachDevice(parent->DevObjID, Type)) code = ecCannotAttach;
    } else if (AnchorCode == acAsChild) {
        if (!CanAttachDevice(anchor->DevObjID, Type)) code = ecCannotAttach;
    }
    if (static_cast<std::int32_t>(Type) >= DevTypeCount || static_cast<std::int32_t>(Type) < 0)
        code = ecUnknownType;
    return code;
}

std::uint32_t TNetmapDeviceList::CanDeleteBranch(std::string_view Name) const {
    return IndexOf(Name) < 0 ? ecNotFound : ecAllowed;
}

std::uint32_t TNetmapDeviceList::CanMoveBranch(std::string_view DeviceName, std::string_view AnchorName,
                                               std::uint32_t AnchorCode) const {
    const TNetMapDevice* root = GetDevice(DeviceName);
    if (!root) return ecNameInvalid;
    const TNetMapDevice* anchor = GetDevice(AnchorName);
    if (!anchor) return ecNotFound;
    bool inBranch = false;
    std::size_t steps = 0;
    for (const TNetMapDevice* d = anchor; d && !inBranch && steps <= FList.size(); ++steps) {
        inBranch = d->DevObjID == root->DevObjID;
        d = d->ParentID == 0 ? nullptr : GetDeviceById(d->ParentID);
    }
    if (AnchorCode == acBefore || AnchorCode == acAfter) {
        const TNetMapDevice* parent = anchor->ParentName.empty() ? nullptr : GetDevice(anchor->ParentName);
        if ((parent && !CanAttachDevice(parent->DevObjID, root->DeviceType)) || inBranch)
            return ecCannotAttach;
    } else if (AnchorCode == acAsChild) {
        if (inBranch || !CanAttachDevice(anchor->DevObjID, root->DeviceType)) return ecCannotAttach;
    }
    return ecAllowed;
}

std::uint32_t TNetmapDeviceList::CanRenameDevice(std::uint32_t Id, std::string_view NewName) const {
    std::uint32_t code = ecAllowed;
    if (const TNetMapDevice* same = GetDevice(NewName)) {
        if (same->DevObjID == Id) code = same->name == NewName ? ecSameName : ecAllowed;
        else code = ecNameUsed;
    }
    const TNetMapDevice* d = GetDeviceById(Id);
    if (!d) code = ecNotFound;
    else if (TOrvaneDevice::IsALogger(d->DeviceType) ? !IsValidStationName(NewName)
                                                      : !IsValidDeviceName(NewName))
        code = ecNameInvalid;
    if (NewName.empty() || NewName.front() == ' ' || NewName.back() == ' ') code = ecNameInvalid;
    return code;
}

std::unique_ptr<TChildList> TNetmapDeviceList::GetChildDeviceList(std::uint32_t AnchorId,
                                                                  TOvsDevType /*Type*/) const {
    auto result = std::make_unique<TChildList>();
    const TNetMapDevice* anchor = GetDeviceById(AnchorId);
    const TDeviceRelationMap* relations = FOwner ? FOwner->DeviceRelationMap() : nullptr;
    const TSupportedDevice* entry =
        anchor && relations ? relations->GetChildDeviceList(anchor->DeviceType) : nullptr;
    if (!entry) return result;
    for (const auto& slot : entry->Slot)
        for (const TChildDevice& c : slot->Items())
            if (!result->Includes(c.DeviceTypeID) && CanAttachDevice(AnchorId, c.DeviceTypeID))
                result->Add(c.DeviceTypeID, c.NumAllowed, c.MaxDepth);
    return result;
}

}  // namespace quorvel
