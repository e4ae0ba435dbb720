// The settings schema: for every setting id of the device, collect-area and
// server groups, the setting's name, its fields with kinds and defaults, its
// uniqueness rules and its index groups, read from a small definition
// language ("Settings.txt" or the built-in definition text).
//
// Also the decoder of settings blocks, which needs the schema to read the
// bare field values of each entry.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/netmap/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::settingsdef {

// One field of a schema entry (not the name/value pair of unit Settings).
struct TSettingField {
    std::string Name;
    TVarType Kind = TVarType::vt_Cardinal;
    TQelValue DefaultValue;
    bool IndexField = false;
    std::uint32_t nIndexedFields = 0;
    double Multiplier = 0.0;
    bool UseMultiplier = false;
};

struct TSettingUniqueEntry {
    TOvsDevType RootType = static_cast<TOvsDevType>(0);
    std::uint32_t RootExceptionSetting = 0;
    bool RootExceptionValue = false;
    std::string Warning;
    bool Immediate = false;
};

using TDevTypeSet = TOrvaneDeviceTypeSet;

struct TSettingDefinition {
    std::string Name;
    std::uint32_t SettingId = 0;
    std::vector<TSettingField> Fields;
    bool Unique = false;
    std::vector<TSettingUniqueEntry> UniqueEntries;
    TDevTypeSet UniqueExceptions;
    bool ReadOnly_ = false;
};

using TSettingDefinitionList = std::vector<std::unique_ptr<TSettingDefinition>>;
using TParseErrorEvent = std::function<void(const std::string& Reason)>;

// Kind of a type word; unknown words give vt_Cardinal.
TVarType VarTypeFromName(std::string_view Word);

class TSettingsLibrary {
public:
    // A private library; the program's shared one comes from Create.
    TSettingsLibrary() = default;
    TSettingsLibrary(const TSettingsLibrary&) = delete;
    TSettingsLibrary& operator=(const TSettingsLibrary&) = delete;

    // The shared instance, counting a reference; Free drops one and the
    // last Free destroys it.
    static TSettingsLibrary* Create();
    static void Free();
    static int RefCount();

    // Parses the named file when it exists, otherwise the built-in text;
    // definitions are appended to those already held.
    void LoadFromFile(const std::string& Filename);
    // Parses a definition text (already read) and appends its definitions.
    void LoadFromText(std::string_view Text);

    const TSettingDefinition* GetSettingDefinitionByID(std::uint32_t Id) const;
    const TSettingDefinition* GetCollectAreaSettingDefinitionByID(std::uint32_t Id) const;
    const TSettingDefinition* GetOrvaneSettingDefinitionByID(std::uint32_t Id) const;

    const TSettingDefinitionList& SettingDefinitions() const { return FSettingDefinitions; }
    const TSettingDefinitionList& OrvaneSettingDefinitions() const { return FOrvaneSettingDefinitions; }
    const TSettingDefinitionList& CollectAreaSettingDefinitions() const { return FCollectAreaSettingDefinitions; }

    TParseErrorEvent OnError;

private:
    friend class Parser;
    TSettingDefinitionList FSettingDefinitions;
    TSettingDefinitionList FOrvaneSettingDefinitions;
    TSettingDefinitionList FCollectAreaSettingDefinitions;
};

// The built-in definition text.
std::string_view BuiltInSettingsText();

// Decodes a settings block into the owner's records.
//  - Lookup gives the schema definition of an id in the block's group.
//  - RecordFor returns the owner's record for an id, creating and listing it
//    when there is none; it is called only once the block has been checked.
//  - Takes tells whether the owner accepts values of an id (all when empty).
// A malformed block (counts, lengths or fields running past its end) is
// refused as a whole: false with Error set, and no record is touched.
struct TSettingsBlockOwner {
    std::function<const TSettingDefinition*(std::uint32_t)> Lookup;
    std::function<SettingRef(std::uint32_t)> RecordFor;
    std::function<bool(std::uint32_t)> Takes;
};
bool DecodeSettingsBlock(TQelStream& Stream, bool WithOutcomes, const TSettingsBlockOwner& Owner,
                         std::string& Error);

}  // namespace quorvel::settingsdef
