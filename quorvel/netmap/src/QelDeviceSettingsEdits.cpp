// Undoable setting edits of the device-settings component, the waiting
// edits replayed when a device's defaults arrive, and the edits without
// undo (send at once, back-edit).
#include "quorvel/netmap/QelDeviceSettingsEdits.h"

#include "quorvel/client/QelDebug.h"
#include "quorvel/client/StringLoader.h"
#include "quorvel/netmap/SettingsDef.h"

#include <cctype>

namespace quorvel {

std::uint32_t SegmentNumber(std::string_view fieldName) {
    std::size_t start = fieldName.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(fieldName[start - 1]))) --start;
    std::uint32_t n = 0;
    for (std::size_t i = start; i < fieldName.size() && i < start + 9; ++i) n = n * 10 + (fieldName[i] - '0');
    return n;
}

namespace {

TSettingFieldArray AllFields(const iSetting& s, std::uint32_t from) {
    TSettingFieldArray out;
    for (std::uint32_t i = from; i <= s.Getcount(); ++i) {
        TSettingField f;
        if (s.GetFieldByIndex(i, f.name, f.value)) out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

// ---- commands ---------------------------------------------------------------------------

void TDeviceSettingsCommand::Notify(std::uint32_t code, const SettingRef& s) {
    Owner->NotifySubscribers(this, code, s ? s->GetSettingID() : 0);
}

// One field's edit, shared by the device and the collect-area commands.
void TDeviceSettingsCommand::RedoFieldEdit(const SettingRef& s, const std::string& field, TQelValue& oldValue,
                                           const TQelValue& newValue) {
    if (!s) return;
    s->GetField(field, oldValue);
    s->SetField(field, newValue);
    s->SetEdited(true);
    Notify(dsEditDone, s);
}

void TDeviceSettingsCommand::UndoFieldEdit(const SettingRef& s, const std::string& field, const TQelValue& oldValue) {
    if (!s) return;
    s->SetField(field, oldValue);
    Notify(dsEditUndone, s);
}

void TEditDeviceSettingCommand::Redo() { RedoFieldEdit(FSetting, FFieldName, FOldValue, FNewValue); }

void TEditDeviceSettingCommand::Undo() { UndoFieldEdit(FSetting, FFieldName, FOldValue); }

TCopyDeviceSettingCommand::TCopyDeviceSettingCommand(TDevSettings* d, TQelDeviceSettings* o, std::uint32_t id,
                                                     SettingRef source)
    : TEditDeviceSettingCommand(d, o), FSourceSetting(std::move(source)) {
    FSetting = d ? d->GetSettingById(id) : nullptr;
    if (FSetting) FOldSettingData = FSetting->GetSettingData(), FOldSettingCount = FSetting->Getcount();
    if (FSourceSetting)
        FNewSettingData = FSourceSetting->GetSettingData(), FNewSettingCount = FSourceSetting->Getcount();
}

void TCopyDeviceSettingCommand::Redo() {
    if (!FSetting || !Device()) return;
    FSetting->SetSettingData(FNewSettingData);
    FSetting->Setcount(FNewSettingCount);
    FSetting->SetEdited(true);
    Notify(dsEditDone, FSetting);
}

void TCopyDeviceSettingCommand::Undo() {
    if (!FSetting || !Device()) return;
    FSetting->SetSettingData(FOldSettingData);
    FSetting->Setcount(FOldSettingCount);
    Notify(dsEditUndone, FSetting);
}

TCopyDeviceSettingsCommand::TCopyDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o,
                                                       TDevSettings* source, const std::vector<std::uint32_t>& ids)
    : TEditDeviceSettingCommand(d, o), FSourceDevSettings(source) {
    for (std::uint32_t id : ids) {
        SettingRef from = source ? source->GetSettingById(id) : nullptr;
        if (from && d->GetSettingById(id))
            FCommandList.push_back(std::make_unique<TCopyDeviceSettingCommand>(d, o, id, from));
    }
}

void TCopyDeviceSettingsCommand::Redo() {
    for (auto& c : FCommandList) c->Redo();
}

void TCopyDeviceSettingsCommand::Undo() {
    for (auto& c : FCommandList) c->Undo();
}

void TEditDeviceCollectAreaSettingCommand::Redo() { RedoFieldEdit(FSetting, FFieldName, FOldValue, FNewValue); }

void TEditDeviceCollectAreaSettingCommand::Undo() { UndoFieldEdit(FSetting, FFieldName, FOldValue); }

TMultiFieldEditDeviceSettingsCommand::TMultiFieldEditDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o,
                                                                           SettingRef s,
                                                                           const TSettingFieldArray& fields)
    : TDeviceSettingsCommand(d, o), FSetting(std::move(s)), FOldFields(AllFields(*FSetting, 1)), FNewFields(fields),
      nOldFields(static_cast<int>(FOldFields.size())), nNewFields(static_cast<int>(fields.size())) {}

void TMultiFieldEditDeviceSettingsCommand::Redo() {
    FSetting->Clear();
    for (auto& f : FNewFields) FSetting->AddField(f.name, f.value);
    DebugTrace(FSetting->Text());
    FSetting->SetEdited(true);
    Notify(dsEditDone, FSetting);
}

void TMultiFieldEditDeviceSettingsCommand::Undo() {
    FSetting->Clear();
    for (auto& f : FOldFields) FSetting->AddField(f.name, f.value);
    Notify(dsEditUndone, FSetting);
}

TSegmentDeviceSettingsCommand::TSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s,
                                                             int segmentSize)
    : TDeviceSettingsCommand(d, o), FSetting(std::move(s)), FSegmentSize(segmentSize > 0 ? segmentSize : 1),
      FOldFields(AllFields(*FSetting, 2)) {}

// The record is rebuilt as the index field followed by the entries, so
// that the field order stays that of the layout.
void TSegmentDeviceSettingsCommand::Redo() {
    FSetting->Clear();
    FSetting->AddField("count", TQelValue::Card(static_cast<std::uint32_t>(FNewFields.size() / FSegmentSize)));
    for (auto& f : FNewFields) FSetting->AddField(f.name, f.value);
    FSetting->SetEdited(true);
}

void TSegmentDeviceSettingsCommand::Undo() {
    FSetting->Clear();
    FSetting->AddField("count", TQelValue::Card(static_cast<std::uint32_t>(FOldFields.size() / FSegmentSize)));
    for (auto& f : FOldFields) FSetting->AddField(f.name, f.value);
}

TAddSegmentDeviceSettingsCommand::TAddSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o,
                                                                   SettingRef s, int segmentSize,
                                                                   const TSettingFieldArray& segment)
    : TSegmentDeviceSettingsCommand(d, o, std::move(s), segmentSize) {
    FNewFields = FOldFields;
    FNewFields.insert(FNewFields.end(), segment.begin(), segment.end());
}

TRemoveSegmentDeviceSettingsCommand::TRemoveSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o,
                                                                         SettingRef s, int segmentSize,
                                                                         std::uint32_t segmentNumber)
    : TSegmentDeviceSettingsCommand(d, o, std::move(s), segmentSize) {
    for (const TSettingField& f : FOldFields) {
        const std::uint32_t a = SegmentNumber(f.name);
        if (a == segmentNumber) continue;
        TSettingField kept = f;
        if (a > segmentNumber) {
            const std::string from = std::to_string(a);
            const std::size_t at = kept.name.find(from);
            if (at != std::string::npos) kept.name.replace(at, from.size(), std::to_string(a - 1));
        }
        FNewFields.push_back(std::move(kept));
    }
}

// ---- the component's edit operations --------------------------------------------------------

void TQelDeviceSettings::AddCommand(std::unique_ptr<TDeviceSettingsCommand> Command) {
    if (FCommandIndex < static_cast<int>(FCommandList.size()) - 1) FCommandList.resize(FCommandIndex + 1);
    Command->Owner = this;
    FCommandList.push_back(std::move(Command));
    Redo();
}

void TQelDeviceSettings::Redo() {
    if (!CanRedo()) return;
    TDeviceSettingsCommand* c = FCommandList[++FCommandIndex].get();
    c->Redo();
    NotifyDeviceSettings(c->Device(), dsCommandDone);
}

void TQelDeviceSettings::Undo() {
    if (!CanUndo()) return;
    TDeviceSettingsCommand* c = FCommandList[FCommandIndex].get();
    c->Undo();
    NotifyDeviceSettings(c->Device(), dsCommandDone);
    --FCommandIndex;
}

void TQelDeviceSettings::Cancel() {
    for (auto it = FCommandList.rbegin(); it != FCommandList.rend(); ++it) (*it)->Undo();
    FCommandIndex = -1;
    FCommandList.clear();
}

std::uint32_t TQelDeviceSettings::tag() const {
    return FCommandIndex >= 0 ? FCommandList[FCommandIndex]->FDevObjId : 0;
}

void TQelDeviceSettings::DiscardCommands() {
    if (CanUndo() && OnChangesDiscarded) OnChangesDiscarded(this);
    FCommandIndex = -1;
    FCommandList.clear();
}

int TQelDeviceSettings::SegmentSize(std::uint32_t SettingId) const {
    const settingsdef::TSettingDefinition* def =
        FSettingsDefinitionLibrary ? FSettingsDefinitionLibrary->GetSettingDefinitionByID(SettingId) : nullptr;
    if (!def) return 0;
    for (const auto& f : def->Fields)
        if (f.IndexField) return static_cast<int>(f.nIndexedFields);
    return 0;
}

// The device's setting; when the device lacks it and is not updating, the
// edit waits for the device's defaults instead.
SettingRef TQelDeviceSettings::SettingOrWait(TDevSettings* d, std::uint32_t SettingId, std::string_view FieldName,
                                             const TQelValue& value, bool BackSet) {
    if (!d) return nullptr;
    SettingRef s = d->GetSettingById(SettingId);
    if (!s && !d->Updating())
        FCachedEdits.push_back({false, std::string(), BackSet, d->Id(), SettingId, std::string(FieldName), value});
    return s;
}

void TQelDeviceSettings::EditSetting(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                                     const TQelValue& value) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    SettingRef s = SettingOrWait(d, SettingId, FieldName, value, false);
    if (!s) return;
    d->FEdited = true;
    AddCommand(std::make_unique<TEditDeviceSettingCommand>(d, this, s, FieldName, value));
    if (SettingId == 22 && FNetworkMap) FNetworkMap->NotifySubscribers(this, 57, 0);
}

void TQelDeviceSettings::EditSetting(std::uint32_t DevObjId, const std::vector<std::uint32_t>& SettingIds,
                                     TDevSettings* DevSettingsToCopy) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    if (!d) return;
    DebugTrace("Copying settings");
    d->FEdited = true;
    AddCommand(std::make_unique<TCopyDeviceSettingsCommand>(d, this, DevSettingsToCopy, SettingIds));
}

void TQelDeviceSettings::EditCollectAreaSetting(std::uint32_t DevObjId, std::string_view AreaName,
                                                std::uint32_t SettingId, std::string_view FieldName,
                                                const TQelValue& value) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    TCollectAreaSettings* area = d ? d->GetCollectAreaSettings(AreaName) : nullptr;
    if (!area) return;
    d->FEdited = true;
    if (SettingRef s = area->GetSettingById(SettingId))
        AddCommand(std::make_unique<TEditDeviceCollectAreaSettingCommand>(d, this, area, s, FieldName, value));
}

void TQelDeviceSettings::MultiFieldEditDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId,
                                                      const TSettingFieldArray& Fields) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    if (!d) return;
    d->FEdited = true;
    if (SettingRef s = d->GetSettingById(SettingId))
        AddCommand(std::make_unique<TMultiFieldEditDeviceSettingsCommand>(d, this, s, Fields));
}

void TQelDeviceSettings::AddSegmentDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId,
                                                  const TSettingFieldArray& SegmentFields) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    if (!d) return;
    d->FEdited = true;
    SettingRef s = d->GetSettingById(SettingId);
    const int size = SegmentSize(SettingId);
    if (!s || size <= 0) return;  // only settings whose layout has an index group
    AddCommand(std::make_unique<TAddSegmentDeviceSettingsCommand>(d, this, s, size, SegmentFields));
}

void TQelDeviceSettings::RemoveSegmentDeviceSettings(std::uint32_t DevObjId, std::uint32_t SettingId,
                                                     std::uint32_t SegmentNumber) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    if (!d) return;
    d->FEdited = true;
    SettingRef s = d->GetSettingById(SettingId);
    const int size = SegmentSize(SettingId);
    if (!s || size <= 0) return;
    AddCommand(std::make_unique<TRemoveSegmentDeviceSettingsCommand>(d, this, s, size, SegmentNumber));
}

void TQelDeviceSettings::EditSettingNow(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                                        const TQelValue& value) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    if (!d) return;
    d->FEdited = true;
    SettingRef s = d->GetSettingById(SettingId);
    if (!s) return;
    s->SetField(FieldName, value);
    // A device without a session keeps the change and is told so; nothing is sent.
    if (!d->SetSettingsCmd(*s))
        DoError(this, dsErrSettingRefused,
                GetTranslatedString("STR_NoDeviceSession", "DeviceSettings",
                                    "The setting could not be sent: the device has no session."),
                d->Name());
}

void TQelDeviceSettings::BackEditSetting(std::uint32_t DevObjId, std::uint32_t SettingId, std::string_view FieldName,
                                         const TQelValue& value) {
    TDevSettings* d = GetSettingsForDevice(DevObjId);
    SettingRef s = SettingOrWait(d, SettingId, FieldName, value, true);
    if (!s) return;
    d->FEdited = true;
    s->SetField(FieldName, value);
    s->SetEdited(true);
}

void TQelDeviceSettings::ReplayCachedEdits(TDevSettings& s) {
    std::vector<TCachedEdit> mine;
    for (auto it = FCachedEdits.begin(); it != FCachedEdits.end();)
        if (it->DevObjId == s.Id()) mine.push_back(std::move(*it)), it = FCachedEdits.erase(it);
        else ++it;
    for (const TCachedEdit& e : mine) {
        if (e.BackSet) BackEditSetting(e.DevObjId, e.SettingId, e.FieldName, e.value);
        else EditSetting(e.DevObjId, e.SettingId, e.FieldName, e.value);
    }
}

}  // namespace quorvel
