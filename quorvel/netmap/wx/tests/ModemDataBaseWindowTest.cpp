// The modem-database window under Xvfb against the stand-in: what access
// levels 3999 and 4000 enable on custom and built-in rows, the proposal of
// a new name, a name already used, and OK while editing.
#include "WxTestSupport.h"

#include "NetmapRig.h"

#include "quorvel/netmap/ModemDataBase.h"
#include "quorvel/frame/QelMessageDialog.h"

#include "qel/platform/mirex_standin_options.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

using namespace netmaptest;

namespace {

const char* kWorld = R"J({"serverComputer": {"modems": [
    {"name": "<default modem>", "reset": "ATZ", "init": "AT&F"},
    {"name": "Hayes", "reset": "ATZ0", "init": "ATE0"},
    {"name": "Mine", "reset": "AT&F1", "init": "ATS0=0", "custom": true},
    {"name": "New Modem", "custom": true},
    {"name": "New Modem1", "custom": true}]}})J";

void Select(TFormModemDataBase* f, int row) {
    f->lbModems->SetSelection(row);
    wxCommandEvent ev(wxEVT_LISTBOX, f->lbModems->GetId());
    ev.SetEventObject(f->lbModems);
    ev.SetInt(row);
    f->lbModems->GetEventHandler()->ProcessEvent(ev);
}

struct Enabled {
    bool New, Delete, Reset, Init, Save;
    bool operator==(const Enabled&) const = default;
};
Enabled State(TFormModemDataBase* f) {
    return {f->BtnNew->IsEnabled(), f->BtnDelete->IsEnabled(), f->EditReset->IsEnabled(), f->EditInit->IsEnabled(),
            f->BtnSave->IsEnabled()};
}

struct Window : ::testing::Test {
    Rig rig{false, kWorld};
    TFormModemDataBase* form = new TFormModemDataBase();
    std::vector<std::string> messages;
    void SetUp() override {
        form->ShowMessage = [this](const std::string& t) { messages.push_back(t); };
        form->AskYesNo = [](const std::string&, const std::string&) { return true; };
        form->Start(&rig.conn, "Not there");
        form->Show();
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return form->lbModems->GetItemCount() == 5; }));
        test::Pump();
    }
    void TearDown() override { delete form; }   // before the rig goes
};

}  // namespace

TEST_F(Window, AccessLevelsDecideWhatCanBeEdited) {
    EXPECT_EQ(form->GetTitle(), "Modem Database");
    EXPECT_EQ(form->Model.currentModem, "<default modem>");  // the asked one is not listed
    EXPECT_EQ(form->lbModems->GetSelection(), 0);
    EXPECT_EQ(form->EditReset->GetValue(), "ATZ");
    EXPECT_EQ(form->lbModems->ItemColour(2, false), *wxBLUE);
    EXPECT_EQ(form->lbModems->ItemColour(2, true), *wxYELLOW);
    EXPECT_EQ(form->lbModems->ItemColour(1, true), *wxWHITE);

    struct Case { std::uint32_t level; int row; Enabled want; } cases[] = {
        {3999, 2, {false, false, false, false, false}},
        {3999, 1, {false, false, false, false, false}},
        {4000, 2, {true, true, true, true, false}},
        {4000, 1, {true, false, false, false, false}},
    };
    for (auto& c : cases) {
        form->Model.ModemSettings.AnnounceAccessLevel(c.level);
        Select(form, c.row);
        EXPECT_EQ(State(form), c.want) << c.level << " row " << c.row;
    }
    Select(form, 2);
    test::Pump();
    test::Screenshot(form, "modem_database");
}

TEST_F(Window, NewModemNamesAndOKWhileEditing) {
    std::vector<std::string> proposals;
    std::vector<std::string> answers{"hayes", "Fresh"};
    form->AskName = [&](const std::string& caption, const std::string& prompt, std::string& value) {
        EXPECT_EQ(caption, "New Modem");
        EXPECT_EQ(prompt, "Enter a name for the new modem.");
        proposals.push_back(value);
        if (answers.empty()) return false;
        value = answers.front();
        answers.erase(answers.begin());
        return true;
    };
    test::Click(form->BtnNew);
    ASSERT_EQ(proposals.size(), 2u);
    EXPECT_EQ(proposals[0], "New Modem2");
    EXPECT_EQ(messages, std::vector<std::string>{"hayes is already used.\nPlease choose a different name."});
    ASSERT_TRUE(rig.Until([&] { return form->lbModems->GetItemCount() == 6; }));
    EXPECT_EQ(form->Model.currentModem, "Fresh");
    EXPECT_EQ(form->lbModems->GetSelection(), 5);

    // Edit a custom entry and press OK: the window waits for the reload.
    Select(form, 2);
    ASSERT_TRUE(form->EditReset->IsEnabled());
    form->EditReset->SetInsertionPointEnd();
    test::TypeChar(form->EditReset, 'X');
    EXPECT_TRUE(form->Model.editing);
    EXPECT_TRUE(form->BtnSave->IsEnabled());
    test::Click(form->BtnOK);
    EXPECT_TRUE(form->IsShown());
    EXPECT_EQ(form->Result, wxID_NONE);
    ASSERT_TRUE(rig.Until([&] { return form->Result == wxID_OK; }));
    EXPECT_FALSE(form->IsShown());
    EXPECT_EQ(form->Model.currentModem, "Mine");
    auto modems = qel::mirex::modems(rig.stand());
    EXPECT_EQ(modems[2].reset, "AT&F1X");
    EXPECT_TRUE(messages.size() == 1);
}

// The window's own question box: Yes counts as yes and No as no (the box's
// result is the Windows answer code, not a wx id).
TEST(ModemDataBaseQuestion, TheBoxAnswersYesAndNo) {
    TFormModemDataBase form;
    for (const char* wantedText : {"Yes", "No"}) {
        const wxString wanted(wantedText);
        bool clicked = false;
        form.CallAfter([&] {
            for (wxWindow* top : wxTopLevelWindows) {
                auto* box = dynamic_cast<TQelMessageForm*>(top);
                if (!box || !box->IsModal()) continue;
                std::vector<wxWindow*> todo{box};
                while (!todo.empty() && !clicked) {
                    wxWindow* w = todo.back();
                    todo.pop_back();
                    auto* b = dynamic_cast<wxButton*>(w);
                    if (b && wxStripMenuCodes(b->GetLabel()) == wanted) {
                        clicked = true;
                        test::Click(b);
                    }
                    for (wxWindow* child : w->GetChildren()) todo.push_back(child);
                }
                if (!clicked) box->EndModal(wxID_CANCEL);
            }
        });
        const bool answer = form.AskYesNo("Delete the modem Mine?", "Modem Database");
        EXPECT_TRUE(clicked) << wanted;
        EXPECT_EQ(answer, wanted == "Yes") << wanted;
    }
}
