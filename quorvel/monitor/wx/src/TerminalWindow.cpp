#include "quorvel/monitor/TerminalWindow.h"

#include "quorvel/collect/CollectAreaManager.h"

#include "qel/platform/codepage.h"
#include "qel/platform/window_manager.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include <filesystem>

namespace quorvel {

namespace terminal_window {

const char* const kFontSizes[] = {"8", "9", "10", "11", "12", "14", "16", "18"};
constexpr int kFontSizeCount = 8;
constexpr const char* kSection = "TerminalEmulator";
constexpr int kIdCopy = wxID_HIGHEST + 401;
constexpr int kIdPaste = wxID_HIGHEST + 402;

}  // namespace terminal_window

TTerminalForm::TTerminalForm(wxWindow* owner)
    : TQelFrameForm(owner, "TerminalForm", "Terminal Emulator", wxSize(603, 582)) {
    MessageBox = [](const std::string& text, const std::string& caption, unsigned flags) {
        return ShowMessageBox(text, caption, flags);
    };
    ChooseExportFile = [this](std::string& path) {
        wxFileDialog dlg(this, "", "", "", "All Files (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dlg.ShowModal() != wxID_OK) return false;
        path = dlg.GetPath().utf8_string();
        return true;
    };
    SetMinSize(wxSize(550, -1));
    Memo.SetEmulator(&Emulator);
    Emulator.SetAutoConnect(true);
    BuildControls();
    SetHelpContext(this, kHelpContext);
    TranslateTexts();

    AllCapsCheck->SetValue(true);
    Memo.UpperCase = true;
    SetActiveLabel(false);
    Memo.OnBytesExported = [this](void*, std::uint32_t bytes) {
        BytesEdit->ChangeValue(W(TerminalText("STR_BYTESRECEIVED", "Bytes Received: ") + std::to_string(bytes)));
    };
    Memo.OnControlsChanged = [this] { SyncControls(); };
    Memo.OnEnabledChanged = [this](bool on) {
        Console->SetTextColour(wxSystemSettings::GetColour(on ? wxSYS_COLOUR_WINDOWTEXT : wxSYS_COLOUR_GRAYTEXT));
    };
    Memo.OnEmulationStarted = [this](void*) { Started(); };
    Memo.OnEmulationStopped = [this](void*) { Stopped(); };
    Memo.OnEmulationFailed = [this](void*, std::uint32_t code) { Failed(code); };
    Memo.OnEmulatorError = [this](void*, std::int32_t, const std::string& text) {
        Memo.WriteLine(qel::platform::codepage::utf8_to_utf16(text));
        StartButton->Enable();
    };
    Memo.OnMapChanged = [this](void*, std::uint32_t) {
        if (Memo.DeviceText() == Memo.SelectedDevice()) return;
        bool listed = false;
        for (auto& d : Memo.DeviceItems) listed = listed || SameName(d, Memo.SelectedDevice());
        if (!listed) {
            Memo.SetSelectedDevice("");
            Memo.DeviceIndex = -1;
        } else {
            Memo.SetSelectedDevice(Memo.SelectedDevice());
        }
        SyncControls();
    };
}

TTerminalForm::~TTerminalForm() {
    if (FRestartTimer && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(FRestartTimer);
    Memo.OnControlsChanged = nullptr;
    Memo.OnEnabledChanged = nullptr;
}

void TTerminalForm::BuildControls() {
    // The menu bar: "Edit" with the commands of the console's pop-up menu.
    auto item = [](const char* name, const char* english) {
        return W(GetTranslatedString(std::string(name) + ".Caption", "TerminalForm", english));
    };
    auto* edit = new wxMenu;
    edit->Append(terminal_window::kIdCopy, item("Copy1", "Copy"));
    edit->Append(terminal_window::kIdPaste, item("Paste1", "Paste"));
    auto* bar = new wxMenuBar;
    bar->Append(edit, item("Edit1", "Edit"));
    SetMenuBar(bar);

    auto* client = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ClientPanel");
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, client, "");
    ActiveLabel = new wxStaticText(box->GetStaticBox(), wxID_ANY, "Terminal Closed", wxDefaultPosition, wxDefaultSize,
                                   0, "ActiveLabel");
    ActiveLabel->SetFont(ActiveLabel->GetFont().Bold());
    Console = new TConsoleView(box->GetStaticBox(), Memo, "TerminalConsole");
    Console->SetFontSize(9);
    Console->OnKeyChar = [this](char16_t key) { Memo.KeyTyped(key); };
    Console->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(terminal_window::kIdCopy, "&Copy");
        menu.Append(terminal_window::kIdPaste, "&Paste");
        PopupMenu(&menu);
    });
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { CopyText(); }, terminal_window::kIdCopy);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { PasteText(); }, terminal_window::kIdPaste);
    box->Add(ActiveLabel, 0, wxALL, 4);
    box->Add(Console, 1, wxEXPAND | wxALL, 2);
    top->Add(box, 1, wxEXPAND | wxALL, 4);

    auto* bottom = new wxPanel(client, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "BottomPanel");
    auto* grid = new wxFlexGridSizer(4, 5, 4);
    auto label = [&](const char* text, const char* name) {
        return new wxStaticText(bottom, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, name);
    };
    PortComboBox = new wxChoice(bottom, wxID_ANY, wxDefaultPosition, wxSize(160, -1), 0, nullptr, 0,
                                wxDefaultValidator, "PortComboBox");
    BaudRatePicker = new TQelBaudRatePicker(bottom, "BaudRatePicker");
    AllCapsCheck = new wxCheckBox(bottom, wxID_ANY, "All Caps Mode", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "AllCapsCheck");
    StartButton = NamedButton(bottom, "StartButton", "Open Terminal", wxID_ANY);
    ClearButton = NamedButton(bottom, "ClearButton", "Clear", wxID_ANY);
    HelpButton = NamedButton(bottom, "HelpButton", "&Help", wxID_HELP);
    PauseCheck = new wxCheckBox(bottom, wxID_ANY, "Pause", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                                "PauseCheck");
    ExportButton = NamedButton(bottom, "ExportButton", "Start Export", wxID_ANY);
    BytesEdit = new wxTextCtrl(bottom, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1), wxTE_READONLY,
                               wxDefaultValidator, "BytesEdit");
    AppendLineFeedCheck = new wxCheckBox(bottom, wxID_ANY, "Append Line Feed", wxDefaultPosition, wxDefaultSize, 0,
                                         wxDefaultValidator, "AppendLineFeedCheck");
    FontSizeList = new wxChoice(bottom, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, "FontSizeList");
    for (const char* s : terminal_window::kFontSizes) FontSizeList->Append(s);
    FontSizeList->SetSelection(1);

    grid->Add(label("Select Device", "DeviceLabel"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(PortComboBox, 0, wxEXPAND);
    grid->Add(StartButton, 0, wxEXPAND);
    grid->Add(PauseCheck, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(label("Baud Rate", "BaudLabel"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(BaudRatePicker, 0, wxEXPAND);
    grid->Add(ClearButton, 0, wxEXPAND);
    grid->Add(AppendLineFeedCheck, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(AllCapsCheck, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(BytesEdit, 0, wxEXPAND);
    grid->Add(ExportButton, 0, wxEXPAND);
    auto* font = new wxBoxSizer(wxHORIZONTAL);
    font->Add(label("Font Size", "FontSizeLabel"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    font->Add(FontSizeList, 0);
    grid->Add(font, 0);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(HelpButton, 0, wxEXPAND);
    bottom->SetSizer(grid);
    top->Add(bottom, 0, wxEXPAND | wxALL, 6);
    client->SetSizer(top);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(client, 1, wxEXPAND);
    SetSizer(frameSizer);

    PortComboBox->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        if (FSyncing) return;
        Memo.DeviceIndex = PortComboBox->GetSelection();
        Memo.ComboBoxOnChange();
    });
    BaudRatePicker->OnChange = [this](void*) {
        if (FSyncing) return;
        Memo.PickerRate = BaudRatePicker->BaudRate();
        Memo.SetBaudRate(Memo.PickerRate);
    };
    StartButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartClick(); });
    ClearButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Memo.ClrScr();
        if (IsShown() && Memo.Enabled()) Console->SetFocus();
    });
    HelpButton->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kHelpContext); });
    AllCapsCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        Memo.UpperCase = AllCapsCheck->GetValue();
        if (IsShown() && EmulatorActive) Console->SetFocus();
    });
    PauseCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { PauseClick(); });
    AppendLineFeedCheck->Bind(wxEVT_CHECKBOX,
                              [this](wxCommandEvent&) { Emulator.AppendLineFeed = AppendLineFeedCheck->GetValue(); });
    FontSizeList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyFontSize(); });
    ExportButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ExportClick(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        Console->Refresh(false);
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Show(false); });
}

void TTerminalForm::SyncControls() {
    FSyncing = true;
    wxArrayString items;
    for (auto& d : Memo.DeviceItems) items.Add(W(d));
    if (PortComboBox->GetStrings() != items) PortComboBox->Set(items);
    PortComboBox->SetSelection(Memo.DeviceIndex);
    if (Memo.PickerRate) BaudRatePicker->SetBaudRate(Memo.PickerRate);
    FSyncing = false;
}

void TTerminalForm::ApplyFontSize() {
    const wxString text = FontSizeList->GetStringSelection();
    long points = 0;
    if (!text.empty() && text.ToLong(&points) && points > 0) Console->SetFontSize(int(points));
}

void TTerminalForm::SetActiveLabel(bool open) {
    ActiveLabel->SetLabel(
        W(open ? TerminalText("STR_ACTIVE", "Terminal Open") : TerminalText("STR_NOTACTIVE", "Terminal Closed")));
    ActiveLabel->SetForegroundColour(open ? wxColour(0, 255, 0) : *wxRED);
    ActiveLabel->Refresh();
}

bool TTerminalForm::Show(bool show) {
    if (show && !IsShown()) {
        StartButton->Enable();
        PortComboBox->Enable();
        BaudRatePicker->Enable();
        Memo.LoggedData.clear();
        PauseCheck->SetValue(false);
        PauseClick();
    } else if (!show && IsShown()) {
        CloseTerminal();
        if (ExportActive) ExportClick();
        BytesEdit->ChangeValue("");
        if (FModalLoop) FModalLoop->Exit();
    }
    return TQelFrameForm::Show(show);
}

int TTerminalForm::ShowModal() {
    if (FModalLoop) return wxID_CANCEL;
    Show(true);
    wxWindowDisabler others(this);
    wxGUIEventLoop loop;
    FModalLoop = &loop;
    loop.Run();
    FModalLoop = nullptr;
    return wxID_CANCEL;  // the window has no OK button
}

void TTerminalForm::StartClick() {
    if (EmulatorActive) {
        CloseTerminal();
        PortComboBox->Enable();
        BaudRatePicker->Enable();
        return;
    }
    if (PortComboBox->GetCount() == 0) return;
    if (PortComboBox->GetSelection() < 0) {
        MessageBox(TerminalText("STR_NOSELECT", "Please select a device."), "", 0x40);
        return;
    }
    StartButton->Disable();
    Memo.StartTerminalEmulation();
}

void TTerminalForm::CloseTerminal() {
    if (FRestartTimer) qel::platform::main_loop().cancel(FRestartTimer);
    FRestartTimer = 0;
    Memo.StopTerminalEmulation(true);
    StartButton->SetLabel(W(TerminalText("STR_OPENTERMINAL", "Open Terminal")));
    EmulatorActive = false;
    SetActiveLabel(false);
}

void TTerminalForm::Started() {
    if (!IsShown()) return;
    Console->SetFocus();
    StartButton->Enable();
    PortComboBox->Disable();
    BaudRatePicker->Disable();
    EmulatorActive = true;
    SetActiveLabel(true);
    StartButton->SetLabel(W(TerminalText("STR_CLOSETERMINAL", "Close Terminal")));
    AllCapsCheck->Enable();
}

void TTerminalForm::Stopped() {
    StartButton->SetLabel(W(TerminalText("STR_OPENTERMINAL", "Open Terminal")));
    EmulatorActive = false;
    SetActiveLabel(false);
    AllCapsCheck->Disable();
}

void TTerminalForm::Failed(std::uint32_t) {
    const std::string inactive = TerminalText("STR_EMULATIONINACTIVE", "Terminal Emulation Inactive.");
    if (qel::platform::codepage::utf16_to_utf8(Memo.GetLastRowOfData()).find(inactive) == std::string::npos)
        Memo.WriteLine(qel::platform::codepage::utf8_to_utf16("\r\n" + inactive));
    Memo.StopTerminalEmulation(false);
    EmulatorActive = false;
    StartButton->Enable();
    if (IsShown()) RestartLater();
}

void TTerminalForm::RestartLater() {
    // The terminal is opened again at once, as often as it fails, while the
    // window shows; from the loop, not from inside the emulator's event.
    if (FRestartTimer) return;
    FRestartTimer = qel::platform::main_loop().schedule(0, [this] {
        FRestartTimer = 0;
        if (IsShown()) Memo.StartTerminalEmulation();
    });
}

void TTerminalForm::PauseClick() {
    const bool wasEnabled = Memo.Enabled();
    if (PauseCheck->GetValue()) {
        Memo.SetReadOnly(true);
    } else {
        Memo.Resume();
        ClearButton->Enable();
        StartButton->Enable();
        AllCapsCheck->Enable();
        if (IsShown()) Console->SetFocus();
    }
    if (!wasEnabled) Memo.SetEnabled(false);
}

void TTerminalForm::ExportClick() {
    if (!ExportActive) {
        std::string path;
        if (!ChooseExportFile(path)) return;
        ExportButton->SetLabel(W(TerminalText("STR_ENDEXPORT", "End Export")));
        BytesEdit->ChangeValue(W(TerminalText("STR_BYTESRECEIVED", "Bytes Received: ") + "0"));
        ExportActive = true;
        Memo.ExportToFile = true;
        Memo.ExportPath = path;
        return;
    }
    ExportButton->SetLabel(W(TerminalText("STR_STARTEXPORT", "Start Export")));
    ExportActive = false;
    Memo.ExportToFile = false;
    Memo.ResetExport();
}

void TTerminalForm::CopyText() {
    const std::string text = qel::platform::codepage::utf16_to_utf8(Memo.getText());
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
        wxTheClipboard->Close();
    }
}

void TTerminalForm::PasteText() {
    wxTextDataObject data;
    if (!wxTheClipboard->Open()) return;
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    if (!got) return;
    std::string text = data.GetText().utf8_string(), out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        out += text.substr(at, end - at) + "\r\n";
        at = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2 : end + 1;
    }
    Memo.Writestring(qel::platform::codepage::utf8_to_utf16(out));
}

// ---- TTerminalEmulatorDialog ---------------------------------------------------------------

TTerminalEmulatorDialog::TTerminalEmulatorDialog(wxWindow* owner) : FForm(new TTerminalForm(owner)) {
    FForm->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (!e.IsShown()) SaveSettings();
        e.Skip();
    });
}

TTerminalEmulatorDialog::~TTerminalEmulatorDialog() {
    if (!FForm) return;
    // Freed now, not with the pending deletions: its device sessions use
    // the server connection, which may go right after the dialog.
    FForm->Hide();
    delete FForm;
}

void TTerminalEmulatorDialog::SetServerConnection(TServerConnection* connection) {
    FForm->Emulator.SetServerConnection(connection);
}

std::string TTerminalEmulatorDialog::SelectedDevice() const { return FForm ? FForm->Memo.SelectedDevice() : ""; }
void TTerminalEmulatorDialog::SetSelectedDevice(const std::string& name) { FForm->Memo.SetSelectedDevice(name); }
std::uint32_t TTerminalEmulatorDialog::BaudRate() const { return FForm ? FForm->Memo.BaudRate() : 0; }
void TTerminalEmulatorDialog::SetBaudRate(std::uint32_t rate) { FForm->Memo.SetBaudRate(rate); }
bool TTerminalEmulatorDialog::Showing() const { return FForm && FForm->IsShown(); }

bool TTerminalEmulatorDialog::Execute(const std::string& majorAppWorkDir, bool Modal) {
    if (!IniFile) {
        std::string dir = majorAppWorkDir;
        if (!dir.empty() && dir.back() != '/') dir += '/';
        std::error_code ec;
        std::filesystem::create_directories(dir + "sys/inifiles", ec);
        FOwnIni = std::make_unique<TMemIniFile>(dir + "sys/inifiles/TerminalEmulator.ini");
        IniFile = FOwnIni.get();
    }
    LoadSettings();
    FForm->Memo.ClrScr();
    if (Modal) return FForm->ShowModal() == wxID_OK;
    FForm->Show(true);
    return FForm->IsShown();
}

void TTerminalEmulatorDialog::LoadSettings() {
    using terminal_window::kSection;
    TTerminalForm& f = *FForm;
    const wxSize size = f.GetSize();
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const int width = IniFile->ReadInteger(kSection, "Width", size.x);
    const int height = IniFile->ReadInteger(kSection, "Height", size.y);
    const int top = IniFile->ReadInteger(kSection, "Top", (screen.height - height) / 2);
    const int left = IniFile->ReadInteger(kSection, "Left", (screen.width - width) / 2);
    // Left, Top, Width and Height are the outer rectangle (SaveSettings).
    qel::platform::set_outer_rect(f, wxRect(left, top, width, height));
    f.AllCapsCheck->SetValue(IniFile->ReadBool(kSection, "AllCaps", true));
    f.Memo.UpperCase = f.AllCapsCheck->GetValue();
    if (f.Memo.SelectedDevice().empty()) f.Memo.SetSelectedDevice(IniFile->ReadString(kSection, "SelectedDevice", ""));
    if (f.Memo.BaudRate() == 0) f.Memo.SetBaudRate(std::uint32_t(IniFile->ReadInteger(kSection, "BaudRate", 9600)));
    int index = IniFile->ReadInteger(kSection, "FontSize", 1);
    if (index < 0 || index >= terminal_window::kFontSizeCount) index = 1;
    f.FontSizeList->SetSelection(index);
    f.ApplyFontSize();
}

void TTerminalEmulatorDialog::SaveSettings() {
    if (!IniFile || !FForm) return;
    using terminal_window::kSection;
    TTerminalForm& f = *FForm;
    const wxRect r = f.GetRect();
    IniFile->WriteInteger(kSection, "Top", r.y);
    IniFile->WriteInteger(kSection, "Left", r.x);
    IniFile->WriteInteger(kSection, "Width", r.width);
    IniFile->WriteInteger(kSection, "Height", r.height);
    IniFile->WriteBool(kSection, "AllCaps", f.AllCapsCheck->GetValue());
    IniFile->WriteString(kSection, "SelectedDevice", f.Memo.SelectedDevice());
    IniFile->WriteInteger(kSection, "BaudRate", std::int32_t(f.BaudRatePicker->BaudRate()));
    IniFile->WriteInteger(kSection, "FontSize", f.FontSizeList->GetSelection());
    IniFile->UpdateFile();
}

}  // namespace quorvel
