// Undoable edits of device and collect-area settings: each edit is a
// command that changes records in place and can be undone and redone until
// the changes are applied. Edits for a device whose settings have not
// arrived wait as cached edits and are replayed when its defaults arrive.
#pragma once

#include "quorvel/netmap/QelDeviceSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// Observer codes of the commands (sender: the command; tag: the setting id).
enum : std::uint32_t { dsEditDone = 108, dsEditUndone = 109 };

class TDeviceSettingsCommand {
public:
    TDeviceSettingsCommand(TDevSettings* DevSettings, TQelDeviceSettings* Owner)
        : FDevSettings(DevSettings), Owner(Owner), FDevObjId(DevSettings ? DevSettings->Id() : 0) {}
    virtual ~TDeviceSettingsCommand() = default;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    TDevSettings* FDevSettings;
    TQelDeviceSettings* Owner;
    // The device is looked up by id whenever it is needed: a command may
    // outlive the settings object it was made for.
    std::uint32_t FDevObjId;
    TDevSettings* Device() const { return Owner->GetSettingsForDevice(FDevObjId); }

protected:
    void Notify(std::uint32_t code, const SettingRef& s);
    void RedoFieldEdit(const SettingRef& s, const std::string& field, TQelValue& oldValue, const TQelValue& newValue);
    void UndoFieldEdit(const SettingRef& s, const std::string& field, const TQelValue& oldValue);
};

class TEditDeviceSettingCommand : public TDeviceSettingsCommand {
public:
    TEditDeviceSettingCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s, std::string_view field,
                              const TQelValue& value)
        : TDeviceSettingsCommand(d, o), FSetting(std::move(s)), FFieldName(field), FNewValue(value) {}
    void Redo() override;
    void Undo() override;
    SettingRef FSetting;
    std::string FFieldName;
    TQelValue FOldValue, FNewValue;

protected:
    TEditDeviceSettingCommand(TDevSettings* d, TQelDeviceSettings* o) : TDeviceSettingsCommand(d, o) {}
};

class TCopyDeviceSettingCommand : public TEditDeviceSettingCommand {
public:
    TCopyDeviceSettingCommand(TDevSettings* d, TQelDeviceSettings* o, std::uint32_t id, SettingRef source);
    void Redo() override;
    void Undo() override;
    SettingRef FSourceSetting;
    std::string FOldSettingData, FNewSettingData;
    std::uint32_t FOldSettingCount = 0, FNewSettingCount = 0;
};

class TCopyDeviceSettingsCommand : public TEditDeviceSettingCommand {
public:
    TCopyDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, TDevSettings* source,
                               const std::vector<std::uint32_t>& ids);
    void Redo() override;
    void Undo() override;
    TDevSettings* FSourceDevSettings;
    std::vector<std::unique_ptr<TCopyDeviceSettingCommand>> FCommandList;
};

class TEditDeviceCollectAreaSettingCommand : public TDeviceSettingsCommand {
public:
    TEditDeviceCollectAreaSettingCommand(TDevSettings* d, TQelDeviceSettings* o, TCollectAreaSettings* area,
                                         SettingRef s, std::string_view field, const TQelValue& value)
        : TDeviceSettingsCommand(d, o), FDevCollectAreaSettings(area), FSetting(std::move(s)), FFieldName(field),
          FCollectAreaName(area->Name), FNewValue(value) {}
    void Redo() override;
    void Undo() override;
    TCollectAreaSettings* FDevCollectAreaSettings;
    SettingRef FSetting;
    std::string FFieldName, FCollectAreaName;
    TQelValue FOldValue, FNewValue;
};

class TMultiFieldEditDeviceSettingsCommand : public TDeviceSettingsCommand {
public:
    TMultiFieldEditDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s,
                                         const TSettingFieldArray& fields);
    void Redo() override;
    void Undo() override;
    SettingRef FSetting;
    TSettingFieldArray FOldFields, FNewFields;
    int nOldFields = 0, nNewFields = 0;
};

// Base of the add and remove segment commands: the record is the index
// field "count" followed by the group entries.
class TSegmentDeviceSettingsCommand : public TDeviceSettingsCommand {
public:
    void Redo() override;
    void Undo() override;
    SettingRef FSetting;
    int FSegmentSize = 1;
    TSettingFieldArray FOldFields, FNewFields;

protected:
    TSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s, int segmentSize);
};

class TAddSegmentDeviceSettingsCommand : public TSegmentDeviceSettingsCommand {
public:
    TAddSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s, int segmentSize,
                                     const TSettingFieldArray& segment);
};

class TRemoveSegmentDeviceSettingsCommand : public TSegmentDeviceSettingsCommand {
public:
    TRemoveSegmentDeviceSettingsCommand(TDevSettings* d, TQelDeviceSettings* o, SettingRef s, int segmentSize,
                                        std::uint32_t segmentNumber);
};

// The number formed by the decimal digits at the end of a field name; 0
// when it does not end in a digit.
std::uint32_t SegmentNumber(std::string_view fieldName);

}  // namespace quorvel
