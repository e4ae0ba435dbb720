// The status summary: its definition file, the label box's layout and
// rich-text export, and the rules applied to values of a scripted logger.
#include "quorvel/collect/LabelTextBox.h"
#include "quorvel/collect/StatusSummary.h"
#include "quorvel/collect/StatusSummaryDefs.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/registry.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using quorvel::TLabelTextBox;
using quorvel::TMouseMoveAction;
using quorvel::TOvsDevType;
using quorvel::TQelVariant;
using quorvel::TStatusSummary;
using quorvel::TTextLabel;
using quorvel::summary::TDisplayRule;
using quorvel::summary::TGroup;
using quorvel::summary::TStatusField;
using quorvel::summary::TStatusFieldsMap;

class SummaryTempDir : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qel_summary_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        saved = quorvel::FormatSettings();
        quorvel::SetFormatSettings(quorvel::TFormatSettings{});  // "." decimals, M/d/yyyy
    }
    void TearDown() override {
        qel::platform::Registry::set_store_files("", "");
        quorvel::SetFormatSettings(saved);
        fs::remove_all(dir);
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    std::string Folder() const { return dir.string() + "/"; }
    fs::path dir;
    quorvel::TFormatSettings saved;
};

// ---- the definition file ------------------------------------------------------------------

using StatusSummaryDefs = SummaryTempDir;

TEST_F(StatusSummaryDefs, LanguageFileFallsBackToPrimaryLanguageThenToEnglish) {
    struct Case {
        std::uint32_t languageID;
        std::vector<std::string> present;
        std::string expected;
    } cases[] = {
        {1033, {"StatusSummary.XML", "StatusSummary_ENU.XML"}, "StatusSummary.XML"},
        {0, {"StatusSummary.XML", "StatusSummary_DEU.XML"}, "StatusSummary.XML"},
        {1031, {"StatusSummary.XML", "StatusSummary_DEU.XML", "StatusSummary_DE.XML"}, "StatusSummary_DEU.XML"},
        {1031, {"StatusSummary.XML", "StatusSummary_DE.XML"}, "StatusSummary_DE.XML"},
        {1031, {"StatusSummary.XML"}, "StatusSummary.XML"},
        {1031, {}, "StatusSummary.XML"},
    };
    for (auto& c : cases) {
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        for (auto& p : c.present) {
            Write(p, "<x/>");
        }
        EXPECT_EQ(quorvel::summary::StatusSummaryFileName(Folder(), c.languageID, "DEU", "DE"), Folder() + c.expected)
            << c.languageID << " with " << c.present.size() << " files";
    }
    EXPECT_EQ(quorvel::summary::StatusSummaryFileName(Folder(), nullptr), Folder() + "StatusSummary.XML");
}

TEST_F(StatusSummaryDefs, RegistryFolderMissingFileAndMissingKey) {
    const std::string machine = (dir / "machine").string(), user = (dir / "user").string();
    qel::platform::Registry::set_store_files(machine, user);
    TStatusFieldsMap map;
    std::string shown;
    map.OnError = [&](const std::string& t) { shown = t; };
    EXPECT_FALSE(map.loadStatusXML());  // no key: no message
    EXPECT_EQ(shown, "");
    qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell",
                                          "SharedAppLib", dir.string());
    EXPECT_FALSE(map.loadStatusXML());
    EXPECT_EQ(shown, Folder() + "StatusSummary.XML not found.");
    Write("StatusSummary.XML", R"~(<r><device type="x" typeid="7"/></r>)~");
    EXPECT_TRUE(map.loadStatusXML());
    EXPECT_NE(map.getDevice(TOvsDevType(7)), nullptr);
}

// The summary view shows why its definition file did not load: at once
// when messages can be shown, else when its window shows them.
TEST_F(StatusSummaryDefs, TheViewShowsTheFilesOwnMessage) {
    qel::platform::Registry::set_store_files((dir / "machine").string(), (dir / "user").string());
    qel::platform::Registry::write_string(qel::platform::RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell",
                                          "SharedAppLib", dir.string());
    std::vector<std::string> messages;
    {
        quorvel::TStatusSummary summary;
        summary.Create();  // nobody shows messages yet
        EXPECT_EQ(summary.Visible().getText(), "Error loading Status Summary.");
        summary.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
        summary.ShowLoadMessage();
        summary.ShowLoadMessage();  // once
    }
    EXPECT_EQ(messages, std::vector<std::string>{Folder() + "StatusSummary.XML not found."});
    Write("StatusSummary.XML", "<r><device typeid=\"7\"></r>");
    messages.clear();
    quorvel::TStatusSummary broken;
    broken.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    broken.Create();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("XML Parse error: ", 0), 0u) << messages[0];
}

TEST_F(StatusSummaryDefs, ModelKeepsTextsCasesLimitsAndNamesInAnyCase) {
    TStatusFieldsMap map;
    ASSERT_TRUE(map.LoadFromText(R"~(<?xml version="1.0"?>
<Root>
  <Device type="First" typeid="7">
    <Group name="  Power ">
      <FIELD text="Battery:  " table="Status" fieldname="Battery">
        <DisplayRule>conditional</DisplayRule>
        <LOW value="11.5" color="RED" text=" (low)"/>
        <high value="16,5" color="Blue" text=" (high)"><error>0</error></high>
        <text> V</text>
      </FIELD>
    </Group>
    <field text="State: " table="Status" fieldname="State(2)">
      <case value="OK" color="green" text="fine"><error>FALSE</error></case>
      <case value="3" color="purple" text="three"/>
      <reset value="0" use_a_command="TRUE"/>
      <fieldrelation table="Status" fieldname="Names"/>
    </field>
    <unknown/>
  </Device>
  <device type="Second" typeid="56"/>
  <other typeid="x"/>
</Root>)~",
                                 "defs.xml"))
        << map.LastError();
    const auto* dev = map.getDevice(TOvsDevType(7));
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->name, "First");  // the first of two entries sharing one type name wins
    EXPECT_EQ(map.getDevice(TOvsDevType(56)), dev);
    EXPECT_EQ(map.getDevice(TOvsDevType(8)), nullptr);
    ASSERT_EQ(dev->Fields.size(), 2u);
    auto* group = dynamic_cast<const TGroup*>(dev->Fields[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->name, "  Power ");
    auto* battery = dynamic_cast<const TStatusField*>(group->fields.at(0).get());
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->Text, "Battery:  ");
    EXPECT_EQ(battery->DisplayRule, TDisplayRule::drSpecialCondition);
    ASSERT_TRUE(battery->low && battery->high);
    EXPECT_EQ(battery->low->value, 11.5);
    EXPECT_TRUE(battery->low->errorCondition);  // no "error" element: an error
    EXPECT_EQ(battery->low->color, quorvel::summary::clSummaryRed);
    EXPECT_TRUE(std::isnan(battery->high->value));  // decimal comma: a text case
    EXPECT_EQ(battery->high->valueStr, "16,5");
    EXPECT_FALSE(battery->high->errorCondition);
    EXPECT_EQ(battery->extraText, " V");
    auto* state = dynamic_cast<const TStatusField*>(dev->Fields[1].get());
    ASSERT_NE(state, nullptr);
    ASSERT_EQ(state->cases.size(), 2u);
    EXPECT_TRUE(std::isnan(state->cases[0].value));
    EXPECT_EQ(state->cases[0].valueStr, "OK");
    EXPECT_FALSE(state->cases[0].errorCondition);
    EXPECT_EQ(state->cases[1].value, 3);
    EXPECT_TRUE(state->cases[1].valueStr.empty());
    EXPECT_EQ(state->cases[1].color, quorvel::summary::clSummaryPurple);
    EXPECT_TRUE(state->canBeReset && state->useACommand);
    EXPECT_EQ(state->resetValue, "0");
    EXPECT_TRUE(state->fieldRelation);
    EXPECT_EQ(state->RelatedField, "Names");
}

TEST_F(StatusSummaryDefs, DecimalPointIsANumberInACommaLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string restore = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) std::setlocale(LC_NUMERIC, "de_DE");
    TStatusFieldsMap map;
    ASSERT_TRUE(map.LoadFromText(R"~(<r><device typeid="7"><field><low value="1.25"/><high value="1,25"/></field></device></r>)~",
                                 "d.xml"));
    std::setlocale(LC_NUMERIC, restore.c_str());
    auto* f = dynamic_cast<const TStatusField*>(map.getDevice(TOvsDevType(7))->Fields.at(0).get());
    EXPECT_EQ(f->low->value, 1.25);
    EXPECT_EQ(f->high->valueStr, "1,25");
}

TEST_F(StatusSummaryDefs, BrokenFilesNameTheFileAndPosition) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"<r>\n<device typeid=\"7\">\n<field></device></r>", "XML Parse error: bad.xml, line 3, column "},
        {"<r>\n  <device typeid=\"seven\"/></r>", "bad.xml, line 2, column "},
        {"<r>\n  <device typeid=\"seven\"/></r>", ": 'seven' is not a valid integer value"},
        {"<r><device typeid=\"7\"><field><low value=\"1\"><error>maybe</error></low></field></device></r>",
         "'maybe' is not a valid boolean value"},
    };
    for (auto& c : cases) {
        TStatusFieldsMap map;
        std::string shown;
        map.OnError = [&](const std::string& t) { shown = t; };
        EXPECT_FALSE(map.LoadFromText(c.text, "bad.xml"));
        EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
        EXPECT_EQ(map.DeviceCount(), 0u);
    }
}

TEST_F(StatusSummaryDefs, AuthoredFilesCoverEveryLoggerType) {
    for (const char* name : {"StatusSummary.XML", "StatusSummary_DE.XML"}) {
        TStatusFieldsMap map;
        ASSERT_TRUE(map.LoadFromFile(std::string(QEL_STATUS_SUMMARY_DIR) + "/" + name)) << map.LastError();
        for (std::int32_t code = 0; code <= 67; ++code) {
            const auto type = TOvsDevType(code);
            if (quorvel::TOrvaneDevice::IsALogger(type)) {
                EXPECT_NE(map.getDevice(type), nullptr) << name << " lacks type " << code << " "
                                                        << quorvel::TOrvaneDevice::GetDeviceTypeName(type);
            }
        }
    }
}

// ---- the label box ------------------------------------------------------------------------

TEST(LabelTextBox, CarriageReturnsMakeLinesAtTheStartColumn) {
    TLabelTextBox box;
    box.SetTextLeft(4);
    box.AddText("Head: ");
    const std::int32_t column = box.TextHorzPos;
    box.AddText("one\r two \rthree");
    ASSERT_EQ(box.Labels().size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(box.Labels()[i]->Left, column) << i;
    EXPECT_EQ(box.Labels()[1]->Caption, "one");
    EXPECT_EQ(box.Labels()[2]->Caption, "two");
    EXPECT_TRUE(box.Labels()[1]->EndOfLine && box.Labels()[2]->EndOfLine && !box.Labels()[3]->EndOfLine);
    EXPECT_LT(box.Labels()[1]->Top, box.Labels()[2]->Top);
    EXPECT_LT(box.Labels()[2]->Top, box.Labels()[3]->Top);
    EXPECT_EQ(box.LineCount(), 2u);
}

TEST(LabelTextBox, NewLineOnAnEmptyBoxAddsAnEmptyLineEnd) {
    TLabelTextBox box;
    box.TextVertSpacing = 3;
    TTextLabel* label = box.AddNewLine();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Caption, "");
    EXPECT_TRUE(label->EndOfLine);
    EXPECT_EQ(box.TextVertPos, label->Height + 3);
    box.AddNewLine();  // a second one leaves an empty line
    EXPECT_EQ(box.Labels().size(), 2u);
    EXPECT_EQ(box.LineCount(), 2u);
}

TEST(LabelTextBox, DeletingALineEndingHeadingPullsLinesUpAMidLineLabelMovesNothing) {
    TLabelTextBox box;
    TTextLabel* heading = box.AddLine("Heading");
    TTextLabel* a = box.AddText("a");
    box.AddText("b");
    box.AddNewLine();
    TTextLabel* c = box.AddLine("c");
    const std::int32_t aTop = a->Top, cTop = c->Top, h = heading->Height, pos = box.TextVertPos;
    box.DeleteLabel(a);
    EXPECT_EQ(c->Top, cTop);
    box.DeleteLabel(heading);
    EXPECT_EQ(box.Labels().front()->Top, aTop - h);
    EXPECT_EQ(c->Top, cTop - h);
    EXPECT_EQ(box.TextVertPos, pos - h);
    EXPECT_EQ(box.LineCount(), 2u);
}

TEST(LabelTextBox, MoveToReplacesTheTargetAndEmptiesTheSource) {
    TLabelTextBox source, target;
    target.AddLine("old");
    source.AddLine("new");
    source.AddText("more");
    const std::int32_t pos = source.TextVertPos;
    source.moveTo(target);
    EXPECT_EQ(target.getText(), "newmore");
    EXPECT_EQ(source.getText(), "");
    EXPECT_TRUE(source.Labels().empty());
    EXPECT_EQ(source.TextVertPos, pos);  // the insertion point stays
    EXPECT_GT(target.VertRange, 0);
}

TEST(LabelTextBox, GetTextSkipsControls) {
    TLabelTextBox box;
    box.AddText("left");
    box.AddControl("Reset", 40, 20, nullptr);
    box.AddText("right");
    EXPECT_EQ(box.getText(), "leftright");
    EXPECT_EQ(box.getLastTextLabel()->Caption, "right");
}

TEST(LabelTextBox, TextLeftMovesTheInsertionPointOnlyAtTheLineStart) {
    TLabelTextBox box;
    box.SetTextLeft(4);
    EXPECT_EQ(box.TextHorzPos, 4);
    box.AddText("x");
    const std::int32_t mid = box.TextHorzPos;
    box.SetTextLeft(12);
    EXPECT_EQ(box.TextHorzPos, mid);
    box.AddNewLine();
    EXPECT_EQ(box.TextHorzPos, 12);
}

// Hovering over "b" of the line "a b" above "c": which labels light up or
// gain an underline, by b's action; moving on within one effect changes nothing.
TEST(LabelTextBox, HoverEffectsFollowTheLabelsAction) {
    struct Case {
        TMouseMoveAction action;
        const char* highlighted;  // captions, in order
        const char* underlined;
    };
    const Case cases[] = {
        {TMouseMoveAction::Highlight, "b", ""},     {TMouseMoveAction::HighlightLine, "ab", ""},
        {TMouseMoveAction::Underline, "", "b"},     {TMouseMoveAction::UnderlineLine, "", "ab"},
        {TMouseMoveAction::None, "", ""},
    };
    for (const Case& c : cases) {
        TLabelTextBox box;
        box.AddText("a", c.action);
        TTextLabel* b = box.AddText("b", c.action);
        box.AddNewLine();
        box.AddLine("c", c.action);
        EXPECT_EQ(box.LabelAt(b->Left + 1, b->Top + 1), b);
        EXPECT_EQ(box.LabelAt(b->Left + b->Width + 500, b->Top + 1), nullptr);
        box.MouseMove(b);
        std::string lit, underlined;
        for (auto& l : box.Labels()) {
            if (box.Highlighted(*l)) lit += l->Caption;
            if (l->Font.underline) underlined += l->Caption;
        }
        EXPECT_EQ(lit, c.highlighted) << int(c.action);
        EXPECT_EQ(underlined, c.underlined) << int(c.action);
        const std::uint64_t changes = box.ChangeCount();
        box.MouseMove(b);
        EXPECT_EQ(box.ChangeCount(), changes) << int(c.action);
        // Over the box itself every label is restored.
        box.MouseMove(nullptr);
        for (auto& l : box.Labels()) EXPECT_TRUE(!box.Highlighted(*l) && !l->Font.underline) << int(c.action);
    }
}

TEST(LabelTextBox, RtfKeepsFontsColoursAndLeadingSpaces) {
    TLabelTextBox box;
    box.Font.name = "Arial";
    box.Font.size = 8;
    box.SetTextLeft(16);
    box.AddText("Battery: ", 0, quorvel::summary::clWindowText, TMouseMoveAction::None);
    box.Font.bold = true;
    box.AddLine("11.2 {low}", 0, quorvel::summary::clSummaryRed, TMouseMoveAction::None);
    const std::string expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}\n"
        "{\\f0\\fs16\\cf0\\b Status}\\par\n"
        "{\\f0\\fs16\\cf0     Battery: }{\\f0\\fs16\\cf1\\b 11.2 \\{low\\}}\\par\n"
        "}\n";
    box.Font.bold = true;  // the header's font
    EXPECT_EQ(box.ExportRtf("Status"), expected);
}

// ---- the summary over a scripted logger -----------------------------------------------

class FakeStatusValues : public quorvel::iStatusValues {
public:
    TOvsDevType type = TOvsDevType(7);
    std::map<std::string, TFieldDef> defs;              // by field name
    std::map<std::string, TQelVariant> values;          // by element name
    std::map<std::string, std::string> texts;           // by element name
    std::vector<std::string> sets;

    TOvsDevType StationType() const override { return type; }
    std::optional<TFieldDef> FieldDef(const std::string&, const std::string& field) const override {
        auto it = defs.find(field);
        return it == defs.end() ? std::nullopt : std::optional<TFieldDef>(it->second);
    }
    TQelVariant Value(const std::string&, const std::string& element) const override {
        auto it = values.find(element);
        if (it == values.end()) throw std::runtime_error("no value");
        return it->second;
    }
    std::string StrValue(const std::string&, const std::string& element) const override {
        auto it = texts.find(element);
        return it == texts.end() ? std::string() : it->second;
    }
    std::int32_t StatType(const std::string&) const override { return -1; }
    TQelVariant StatValue(const std::string&) const override { return {}; }
    std::string StatValueStr(const std::string&) const override { return {}; }
    bool SetBool(const std::string&, const std::string& name, const std::string& index, bool v) override {
        sets.push_back(name + "(" + index + ")=" + (v ? "true" : "false"));
        return true;
    }
    bool SetText(const std::string&, const std::string& field, const std::string& v) override {
        sets.push_back(field + "=" + v);
        return true;
    }
    bool SetFloat(const std::string&, const std::string& name, const std::string& index, float v) override {
        sets.push_back(name + "(" + index + ")=" + std::to_string(int(v)));
        return true;
    }
    void Number(const std::string& name, std::uint32_t dataType, TQelVariant v) {
        defs[name] = TFieldDef{dataType, false, {name}};
        values[name] = std::move(v);
    }
};

class StatusSummaryView : public SummaryTempDir {
protected:
    // The lines of the visible box: captions of each line joined, controls as "[caption]".
    // A line is every label and control of one top, in control order.
    std::vector<std::string> Lines() {
        std::map<std::int32_t, std::string> byTop;
        for (auto& l : summary.Visible().Labels())
            byTop[l->Top] += l->IsControl ? "[" + l->Caption + "]" : l->Caption;
        std::vector<std::string> out;
        for (auto& [top, text] : byTop) out.push_back(text);
        return out;
    }
    const TTextLabel* LabelOf(const std::string& caption) {
        for (auto& l : summary.Visible().Labels())
            if (l->Caption.find(caption) != std::string::npos) return l.get();
        return nullptr;
    }
    void Load(const std::string& fields) {
        ASSERT_TRUE(summary.FieldMap.LoadFromText("<r><device typeid=\"7\">" + fields + "</device></r>", "t.xml"))
            << summary.FieldMap.LastError();
        summary.Values = &values;
        summary.hasStatusTable = true;
    }
    FakeStatusValues values;
    TStatusSummary summary;
};

TEST_F(StatusSummaryView, ArrayFieldGivesALabelledLinePerElement) {
    Load(R"~(<group name="Temps"><field text="Temp" table="Status" fieldname="Temp"/></group>)~");
    values.defs["Temp"] = {9, true, {"Temp(1)", "Temp(2)", "Temp(3)"}};
    values.values = {{"Temp(1)", 18.0}, {"Temp(2)", 19.5}, {"Temp(3)", 20.25}};
    summary.updateData();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Temps", "Temp(1):  18.00", "Temp(2):  19.50", "Temp(3):  20.25"}));
    EXPECT_TRUE(summary.dataLoaded());
}

TEST_F(StatusSummaryView, ConditionalFieldWithinLimitsHidesItsHeadingToo) {
    Load(R"~(<group name="Power"><field text="Battery: " table="Status" fieldname="Battery">
              <displayrule>CONDITIONAL</displayrule><low value="11.5" color="red" text=" (low)"/></field></group>
            <group name="Program"><field text="Errors: " table="Status" fieldname="ProgErrors"/></group>)~");
    values.Number("Battery", 9, 12.6);
    values.Number("ProgErrors", 6, std::int32_t(0));
    summary.updateData();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Program", "Errors: 0"}));
    EXPECT_EQ(summary.errors(), "");
    // Crossing the limit: the line shows in red and counts as an error
    // ("low" without an "error" element).
    values.values["Battery"] = 11.2;
    summary.updateData();
    EXPECT_EQ(Lines().at(1), "Battery: 11.20 (low)");
    EXPECT_EQ(LabelOf("Battery")->Font.color, quorvel::summary::clSummaryRed);
    EXPECT_EQ(summary.errors(), "Battery: 11.20 (low)");
}

TEST_F(StatusSummaryView, ResetButtonOnlyBesideAValueOtherThanTheResetValue) {
    Load(R"~(<field text="Watchdog: " table="Status" fieldname="Watchdog"><reset value="0"/></field>)~");
    struct Case {
        TQelVariant value;
        bool button;
    } cases[] = {{std::int32_t(0), false}, {TQelVariant{}, false}, {std::int32_t(3), true}};
    for (auto& c : cases) {
        values.Number("Watchdog", 6, c.value);
        summary.updateData();
        const bool hasButton = Lines().size() == 1 && Lines()[0].find("[Reset]") != std::string::npos;
        EXPECT_EQ(hasButton, c.button) << ::testing::PrintToString(Lines());
    }
}

TEST_F(StatusSummaryView, OnlyTheFirstTextCaseColours) {
    Load(R"~(<field text="State: " table="Status" fieldname="State">
              <case value="Bad" color="red" text=""/><case value="Worse" color="blue" text=""/></field>)~");
    values.defs["State"] = {11, false, {"State"}};
    values.texts["State"] = "Worse";
    summary.updateData();
    EXPECT_EQ(LabelOf("State")->Font.color, quorvel::summary::clWindowText);
    EXPECT_EQ(summary.errors(), "");
    values.texts["State"] = " Bad ";
    summary.updateData();
    EXPECT_EQ(Lines(), std::vector<std::string>{"State: Bad"});
    EXPECT_EQ(LabelOf("State")->Font.color, quorvel::summary::clSummaryRed);
    EXPECT_EQ(summary.errors(), "State: Bad");
}

TEST_F(StatusSummaryView, UnreadableTimeStampShowsTheZeroDate) {
    Load(R"~(<field text="Last: " table="Status" fieldname="LastTime"/>)~");
    values.defs["LastTime"] = {14, false, {"LastTime"}};  // no value: reading fails
    summary.updateData();
    EXPECT_EQ(Lines(), std::vector<std::string>{"Last: 12/30/1899"});
}

TEST_F(StatusSummaryView, UnchangedUpdateLeavesTheVisibleBoxAlone) {
    Load(R"~(<field text="Errors: " table="Status" fieldname="ProgErrors"/>)~");
    values.Number("ProgErrors", 6, std::int32_t(2));
    summary.updateData();
    const auto before = summary.Visible().ChangeCount();
    summary.updateData();
    EXPECT_EQ(summary.Visible().ChangeCount(), before);
    values.values["ProgErrors"] = std::int32_t(3);
    summary.updateData();
    EXPECT_GT(summary.Visible().ChangeCount(), before);
}

TEST_F(StatusSummaryView, OnlyTheLastOfSeveralResetAnswersIsReported) {
    Load(R"~(<field text="A: " table="Status" fieldname="A"><reset value="0"/></field>
            <field text="B: " table="Status" fieldname="B"><reset value="true"/></field>
            <field text="C: " table="Status" fieldname="C"><reset value="none"/></field>)~");
    values.Number("A", 6, std::int32_t(5));
    values.Number("B", 10, false);
    values.defs["C"] = {11, false, {"C"}};
    values.texts["C"] = "some";
    summary.updateData();
    std::vector<std::string> messages;
    int fired = 0;
    summary.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    summary.OnVariableSet = [&] { ++fired; };
    std::vector<TTextLabel*> buttons;
    for (auto& l : summary.Visible().Labels())
        if (l->IsControl) buttons.push_back(l.get());
    ASSERT_EQ(buttons.size(), 3u);
    for (auto* b : buttons) b->OnClick();
    EXPECT_EQ(values.sets, (std::vector<std::string>{"A(0)=0", "B(0)=true", "C=none"}));
    EXPECT_FALSE(buttons[0]->Enabled);
    EXPECT_EQ(summary.setVariableCount(), 3);
    summary.DataCollectorVariableSet("Status", "A", 1);
    summary.DataCollectorVariableSet("Status", "B", 8);
    EXPECT_EQ(fired, 0);
    summary.DataCollectorVariableSet("Status", "C", 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(fired, 1);
    // An answer nobody waits for changes nothing; a failing last answer is shown.
    summary.DataCollectorVariableSet("Status", "C", 8);
    EXPECT_EQ(fired, 1);
    buttons[0]->OnClick();
    summary.DataCollectorVariableSet("Status", "A", 8);
    EXPECT_EQ(messages, std::vector<std::string>{"Error setting Status.A\r\nPermission denied."});
}

TEST_F(StatusSummaryView, MissingDeviceTypeShowsTheTwoLineError) {
    Load(R"~(<field text="Watchdog: " table="" fieldname="Watchdog_Timer_Reset Count">
              <reset value="0" use_a_command="true"/></field>)~");
    values.type = TOvsDevType(8);
    summary.updateData();
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Error loading Status Summary.",
                                                 "The LX111 device type is not defined in the StatusSummary.XML File."}));
}

}  // namespace
