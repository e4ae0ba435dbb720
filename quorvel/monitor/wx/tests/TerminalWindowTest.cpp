// The terminal window under Xvfb against the stand-in: opening a terminal
// on a logger, typing with All Caps, pause with kept chunks, export with
// Append Line Feed, the font size from the ini file, and the
// immediate restarts of a refusing logger.
#include "WxTestSupport.h"

#include "NetmapRig.h"

#include "quorvel/monitor/TerminalWindow.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mirex_standin_terminal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <wx/menu.h>

namespace quorvel {
namespace {
using netmaptest::Rig;

std::string TermWinText(TTerminalForm& f) { return qel::platform::codepage::utf16_to_utf8(f.Memo.getText()); }

void TermWinCheck(wxCheckBox* box, bool on) {
    box->SetValue(on);
    wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
    ev.SetEventObject(box);
    ev.SetInt(on);
    box->GetEventHandler()->ProcessEvent(ev);
}

void TermWinChoose(wxChoice* list, const wxString& item) {
    list->SetStringSelection(item);
    wxCommandEvent ev(wxEVT_CHOICE, list->GetId());
    ev.SetEventObject(list);
    ev.SetInt(list->GetSelection());
    list->GetEventHandler()->ProcessEvent(ev);
}

class TerminalWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ini = std::make_unique<TMemIniFile>((rig.work / "TerminalEmulator.ini").string());
    }
    void Open() {
        dlg.SetServerConnection(&rig.conn);
        dlg.IniFile = ini.get();
        ASSERT_TRUE(dlg.Execute(rig.work.string(), false));
        form = dlg.Form();
        rig.Connect();
        ASSERT_TRUE(rig.Until([&] { return form->PortComboBox->GetCount() > 4 && form->Emulator.GetBaudRate("Weir"); }));
        quorvel::test::Pump();
    }
    void OpenTerminalOn(const char* device) {
        TermWinChoose(form->PortComboBox, device);
        EXPECT_EQ(form->Memo.SelectedDevice(), device);
        quorvel::test::Click(form->StartButton);
        ASSERT_TRUE(rig.Until([&] { return form->EmulatorActive && TermWinText(*form).find(">") != std::string::npos; }));
        quorvel::test::Pump();
    }

    Rig rig;
    std::unique_ptr<TMemIniFile> ini;
    TTerminalEmulatorDialog dlg;
    TTerminalForm* form = nullptr;
};

TEST_F(TerminalWindow, OpensTypesPausesAndResumes) {
    Open();
    EXPECT_EQ(form->ActiveLabel->GetLabel(), "Terminal Closed");
    EXPECT_EQ(form->BaudRatePicker->BaudRate(), 9600u);
    OpenTerminalOn("Weir");
    EXPECT_EQ(form->ActiveLabel->GetLabel(), "Terminal Open");
    EXPECT_EQ(form->StartButton->GetLabel(), "Close Terminal");
    EXPECT_FALSE(form->PortComboBox->IsEnabled());
    EXPECT_EQ(qel::mirex::take_terminal_starts(rig.stand()), (std::vector<std::int64_t>{9600}));

    // "a" with All Caps goes as "A"; the logger's echo is what shows.
    EXPECT_TRUE(form->AllCapsCheck->GetValue());
    quorvel::test::TypeChar(form->Console, 'a');
    ASSERT_TRUE(rig.Until([&] { return TermWinText(*form).find("Weir>A") != std::string::npos; }));
    EXPECT_EQ(qel::mirex::take_terminal_typed(rig.stand()), (std::vector<std::uint8_t>{'A'}));
    quorvel::test::TypeChar(form->Console, WXK_BACK);
    ASSERT_TRUE(rig.Until([&] { return TermWinText(*form).find("Weir>A") == std::string::npos; }));
    EXPECT_EQ(qel::mirex::take_terminal_typed(rig.stand()), (std::vector<std::uint8_t>{8}));
    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "terminal_emulator"));

    // Paused: nothing is sent, chunks are kept; resuming writes the last 950.
    TermWinCheck(form->PauseCheck, true);
    quorvel::test::TypeChar(form->Console, 'b');
    rig.Settle(100);
    EXPECT_TRUE(qel::mirex::take_terminal_typed(rig.stand()).empty());
    for (int i = 0; i < 1200; ++i) {
        const std::string chunk = "L" + std::to_string(i) + "\r\n";
        qel::mirex::terminal_receive(rig.stand(), "Weir", std::vector<std::uint8_t>(chunk.begin(), chunk.end()));
    }
    ASSERT_TRUE(rig.Until([&] { return form->Memo.LoggedData.size() == 1200; }, 20000));
    // A lone backspace still erases while paused.
    form->Memo.Writestring(u"xy");
    qel::mirex::terminal_receive(rig.stand(), "Weir", {8});
    ASSERT_TRUE(rig.Until([&] { return TermWinText(*form).find("xy") == std::string::npos; }));
    TermWinCheck(form->PauseCheck, false);
    const std::string text = TermWinText(*form);
    EXPECT_EQ(text.find("L249\r\n"), std::string::npos);
    EXPECT_NE(text.find("L250\r\nL251\r\n"), std::string::npos);
    EXPECT_NE(text.find("L1199\r\n"), std::string::npos);
    EXPECT_TRUE(form->Memo.LoggedData.empty());

    // Closing the terminal by the button.
    quorvel::test::Click(form->StartButton);
    EXPECT_FALSE(form->EmulatorActive);
    EXPECT_EQ(form->ActiveLabel->GetLabel(), "Terminal Closed");
    EXPECT_TRUE(form->PortComboBox->IsEnabled());
}

// The menu bar's "Edit" holds "Copy" and "Paste", which work as the
// console's pop-up: Copy puts the console's lines on the clipboard, Paste
// writes the clipboard's lines into the console.
TEST_F(TerminalWindow, EditMenuCopiesAndPastes) {
    Open();
    wxMenuBar* bar = form->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 1u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Edit");
    wxMenu* edit = bar->GetMenu(0);
    ASSERT_EQ(edit->GetMenuItemCount(), 2u);
    const int copy = edit->FindItemByPosition(0)->GetId(), paste = edit->FindItemByPosition(1)->GetId();
    EXPECT_EQ(edit->FindItemByPosition(0)->GetItemLabelText(), "Copy");
    EXPECT_EQ(edit->FindItemByPosition(1)->GetItemLabelText(), "Paste");
    auto run = [&](int id) {
        wxCommandEvent ev(wxEVT_MENU, id);
        ev.SetEventObject(form);
        form->GetEventHandler()->ProcessEvent(ev);
    };
    form->Memo.Writestring(u"first line\r\nsecond");
    run(copy);
    form->Memo.ClrScr();
    run(paste);
    const std::string text = TermWinText(*form);
    EXPECT_NE(text.find("first line\r\nsecond"), std::string::npos) << text;
    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "terminal_emulator_menu"));
}

// Run modally, the window returns to its caller when it hides.
TEST_F(TerminalWindow, ModalRunEndsWhenTheWindowHides) {
    dlg.SetServerConnection(&rig.conn);
    dlg.IniFile = ini.get();
    bool shownInLoop = false;
    wxTheApp->CallAfter([&] {
        shownInLoop = dlg.Showing();
        dlg.Form()->Close();
    });
    EXPECT_FALSE(dlg.Execute(rig.work.string(), true));
    EXPECT_TRUE(shownInLoop);
    EXPECT_FALSE(dlg.Showing());
}

TEST_F(TerminalWindow, TimeReadsTheLoggersClockAndDataLinesComeBeforeThePrompt) {
    Open();
    OpenTerminalOn("Weir");
    auto type = [&](const std::string& text) {
        for (char ch : text) quorvel::test::TypeChar(form->Console, wxChar(ch));
    };
    // TIME: the logger's clock as a date and time.
    type("time\r");
    ASSERT_TRUE(rig.Until([&] { return TermWinText(*form).find("Time: ") != std::string::npos; }));
    ASSERT_TRUE(rig.Until([&] {
        const std::string text = TermWinText(*form);
        return text.find("\r\nWeir>", text.find("Time: ")) != std::string::npos;
    }));
    const std::string text = TermWinText(*form);
    const std::string time = text.substr(text.find("Time: ") + 6, 19);
    ASSERT_EQ(time.size(), 19u) << text;
    for (std::size_t i = 0; i < time.size(); ++i) {
        const char want = i == 4 || i == 7 ? '-' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '9';
        if (want == '9')
            EXPECT_TRUE(time[i] >= '0' && time[i] <= '9') << time;
        else
            EXPECT_EQ(time[i], want) << time;
    }
    EXPECT_GE(time.substr(0, 4), "2026") << time;

    // DATA 3: the three lines as the logger's clock moves on, then the prompt.
    form->Memo.ClrScr();
    type("data 3\r");
    ASSERT_TRUE(rig.Until([&] { return TermWinText(*form).find("Sending 3 lines") != std::string::npos; }));
    for (int i = 0; i < 50 && TermWinText(*form).find("Weir>") == std::string::npos; ++i) {
        rig.stand().advance_clock(100);
        rig.Until([&] { return TermWinText(*form).find("Weir>") != std::string::npos; }, 100);
    }
    const std::string data = TermWinText(*form);
    EXPECT_NE(data.find("Sending 3 lines\r\n1,19.1,OK\r\n2,16.2,OK\r\n3,13.3,OK\r\nWeir>"), std::string::npos)
        << data;
    quorvel::test::Pump();
    EXPECT_TRUE(quorvel::test::Screenshot(form, "terminal_emulator_data"));
}

TEST_F(TerminalWindow, ExportsReceivedBytes) {
    Open();
    OpenTerminalOn("Riverside");
    const std::string path = (rig.work / "capture.txt").string();
    form->ChooseExportFile = [&](std::string& p) {
        p = path;
        return true;
    };
    quorvel::test::Click(form->ExportButton);
    EXPECT_EQ(form->ExportButton->GetLabel(), "End Export");
    EXPECT_EQ(form->BytesEdit->GetValue(), "Bytes Received: 0");
    TermWinCheck(form->AppendLineFeedCheck, true);
    qel::mirex::terminal_receive(rig.stand(), "Riverside", {'x', '\r', '\n'});
    qel::mirex::terminal_receive(rig.stand(), "Riverside", {'y', 'z'});
    ASSERT_TRUE(rig.Until([&] { return form->Memo.BytesExported() == 8; }));
    EXPECT_EQ(form->BytesEdit->GetValue(), "Bytes Received: 8");
    quorvel::test::Click(form->ExportButton);
    EXPECT_EQ(form->ExportButton->GetLabel(), "Start Export");
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The emulator puts LF before text with a CR, the export CR LF before it.
    EXPECT_EQ(bytes, "\r\n\nx\r\nyz");
}

TEST_F(TerminalWindow, ReadsAndWritesItsIniSettings) {
    ini->WriteInteger("TerminalEmulator", "FontSize", 12);
    ini->WriteBool("TerminalEmulator", "AllCaps", false);
    ini->WriteInteger("TerminalEmulator", "BaudRate", 19200);
    Open();
    EXPECT_EQ(form->FontSizeList->GetStringSelection(), "9");
    EXPECT_FALSE(form->AllCapsCheck->GetValue());
    TermWinChoose(form->FontSizeList, "14");
    EXPECT_EQ(form->Console->FontSize(), 14);
    form->Hide();
    TMemIniFile saved((rig.work / "TerminalEmulator.ini").string());
    EXPECT_EQ(saved.ReadInteger("TerminalEmulator", "FontSize", -1), 5);
    EXPECT_FALSE(saved.ReadBool("TerminalEmulator", "AllCaps", true));
}

// A failure while the window shows opens the terminal again at once, as
// often as it fails, and writes the inactive line only once in a row.
TEST_F(TerminalWindow, ARefusingLoggerIsAskedAgainAtOnceUntilItOpens) {
    Open();
    for (int i = 0; i < 5; ++i) rig.stand().fail_next(268, 4);
    TermWinChoose(form->PortComboBox, "Weir");
    quorvel::test::Click(form->StartButton);
    std::size_t starts = 0;
    ASSERT_TRUE(rig.Until([&] {
        starts += qel::mirex::take_terminal_starts(rig.stand()).size();
        return form->EmulatorActive;
    }));
    EXPECT_EQ(starts, 6u);  // five refused, the sixth opened
    EXPECT_EQ(form->ActiveLabel->GetLabel(), "Terminal Open");
    const std::string text = TermWinText(*form);
    EXPECT_NE(text.find("Terminal Emulation Inactive."), std::string::npos);
    EXPECT_EQ(text.find("Terminal Emulation Inactive."), text.rfind("Terminal Emulation Inactive."));
}

}  // namespace
}  // namespace quorvel
