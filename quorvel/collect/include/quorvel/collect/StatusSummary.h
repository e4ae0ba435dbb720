// The status summary without widgets (the "Summary" page's logic): the
// definition file's rules for the logger's type applied to live values,
// built as headed, indented, coloured lines with reset buttons in a hidden
// label box and published into the visible one only when the text changed;
// the lines that count as errors; resets by writing the reset value or by
// the classic command; the answers to resets.
#pragma once

#include "quorvel/collect/LabelTextBox.h"
#include "quorvel/collect/StatField.h"
#include "quorvel/collect/StatusSummaryDefs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class TDataCollector;
class TStatisticTools;

// Where the summary reads its values: the logger's status table (record
// index 0) and its communication statistics; resets write through it.
class iStatusValues {
public:
    virtual ~iStatusValues() = default;
    struct TFieldDef {
        std::uint32_t dataType = 0;
        bool isArray = false;
        std::vector<std::string> elements;  // the names of its expansion
    };
    virtual TOvsDevType StationType() const = 0;
    virtual std::optional<TFieldDef> FieldDef(const std::string& table, const std::string& field) const = 0;
    // Raise on failure; the summary turns a failure into its fallback.
    virtual TQelVariant Value(const std::string& table, const std::string& element) const = 0;
    virtual std::string StrValue(const std::string& table, const std::string& element) const = 0;
    // Statistics of the logger (not historical); the type -1 when unknown.
    virtual std::int32_t StatType(const std::string& statistic) const = 0;
    virtual TQelVariant StatValue(const std::string& statistic) const = 0;
    virtual std::string StatValueStr(const std::string& statistic) const = 0;
    // Variable sets; false when nothing was sent.
    virtual bool SetBool(const std::string& table, const std::string& name, const std::string& index, bool v) = 0;
    virtual bool SetText(const std::string& table, const std::string& field, const std::string& v) = 0;
    virtual bool SetFloat(const std::string& table, const std::string& name, const std::string& index, float v) = 0;
};

// iStatusValues over the window's data collector and statistics client.
class TCollectorStatusValues : public iStatusValues {
public:
    TCollectorStatusValues(TDataCollector& collector, TStatisticTools* statistics, std::string station)
        : Collector(collector), Statistics(statistics), Station(std::move(station)) {}
    TDataCollector& Collector;
    TStatisticTools* Statistics;
    std::string Station;

    TOvsDevType StationType() const override;
    std::optional<TFieldDef> FieldDef(const std::string& table, const std::string& field) const override;
    TQelVariant Value(const std::string& table, const std::string& element) const override;
    std::string StrValue(const std::string& table, const std::string& element) const override;
    std::int32_t StatType(const std::string& statistic) const override;
    TQelVariant StatValue(const std::string& statistic) const override;
    std::string StatValueStr(const std::string& statistic) const override;
    bool SetBool(const std::string& table, const std::string& name, const std::string& index, bool v) override;
    bool SetText(const std::string& table, const std::string& field, const std::string& v) override;
    bool SetFloat(const std::string& table, const std::string& name, const std::string& index, float v) override;
};

class TStatusSummary {
public:
    TStatusSummary();

    TLabelTextBox& Visible() { return ltbsummary; }
    TLabelTextBox& HiddenBox() { return FHidden; }
    summary::TStatusFieldsMap FieldMap;
    iStatusValues* Values = nullptr;
    std::string lgrName;
    bool hasStatusTable = false;
    bool dataLoaded() const { return FDataLoaded; }
    bool OperationPending = false;
    std::int32_t setVariableCount() const { return FSetVariableCount; }
    const std::string& pendingLoadMessage() const { return FLoadMessage; }
    // The error lines of the last update joined with line breaks.
    std::string errors() const;
    const std::vector<std::string>& errorList() const { return FErrorList; }

    // Reset button size for a caption (the window measures it).
    std::function<std::pair<std::int32_t, std::int32_t>(const std::string&)> ButtonSize;
    // A reset must be done by the logger command.
    std::function<void()> OnClassicAResetStart;
    std::function<void()> OnVariableSet;
    // "Error setting ..." messages, and why the definition file did not load.
    std::function<void(const std::string&)> ShowMessage;

    // Loads the definitions (registry folder), showing "Loading..." or the load error.
    // A missing or broken file's message (the path and " not found.", or
    // "XML Parse error: " and the parser's error) goes to ShowMessage, or
    // waits for ShowLoadMessage when no one shows messages yet.
    void Create();
    void ShowLoadMessage();
    void showLoading();
    void showError(const std::string& msg);
    void updateData();
    // The answer to a reset request.
    void DataCollectorVariableSet(const std::string& table, const std::string& field, std::uint32_t code);
    // The save file's header: "Status Summary" and the date and time.
    static std::string SummaryHeader();

private:
    std::string FLoadMessage;
    struct TShowState;
    bool ShowItem(const summary::TSummaryItem& item);
    bool ShowGroup(const summary::TGroup& group);
    bool ShowField(const summary::TStatusField& field);
    bool ShowElement(const summary::TStatusField& field, const iStatusValues::TFieldDef* def,
                     const std::string& element);
    void AddColouredLine(const std::string& line, summary::TSummaryColor color);
    void ResetClick(const summary::TStatusField& field, const std::string& expandedFieldName, TTextLabel* button);
    void Publish();
    void SetFont(std::int32_t size, bool bold);

    TLabelTextBox ltbsummary, FHidden;
    const summary::TDevice* DeviceInfo = nullptr;
    std::int32_t HeadingSize = 12;
    std::vector<std::string> FErrorList;
    std::int32_t FSetVariableCount = 0;
    bool updateRegardless = false;
    bool FDataLoaded = false;
    std::uint32_t FLastSetCode = 1;
    std::string FLastSetName;
};

// The current local date and time in the user's format (the headers of
// saved and printed status reports).
std::string StatusNowText();

// The text of a variable-set answer code (2 to 12), else empty.
std::string SummarySetVariableText(std::uint32_t code);

}  // namespace quorvel
