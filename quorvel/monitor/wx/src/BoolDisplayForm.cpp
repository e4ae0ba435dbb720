#include "quorvel/monitor/BoolDisplayForm.h"

#include "quorvel/monitor/MonitorController.h"  // MonitorLines

#include "quorvel/client/StringLoader.h"
#include "quorvel/frame/QelWxHelpers.h"

#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <filesystem>

namespace quorvel {

namespace {

constexpr int kBoolFormHelp = 370;
constexpr int kBoolFormColWidth = 152;
// A name edit is 100 wide where names fit; this platform's entries pad
// their text more, so it takes the column's width less its light (32) and
// a gap of 4, and "PortStatus(1)" shows whole.
constexpr int kBoolFormEditWidth = kBoolFormColWidth - 32 - 4;
enum { ID_BoolAdd = wxID_HIGHEST + 760, ID_BoolDelete, ID_BoolRename, ID_BoolSave, ID_BoolLoad };

// A 16 x 16 light on a silver background.
wxBitmap BoolFormLight(const wxColour& colour) {
    wxBitmap bmp(16, 16);
    wxMemoryDC dc(bmp);
    dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
    dc.Clear();
    dc.SetPen(wxPen(wxColour(64, 64, 64)));
    dc.SetBrush(wxBrush(colour));
    dc.DrawEllipse(2, 2, 12, 12);
    dc.SelectObject(wxNullBitmap);
    bmp.SetMask(new wxMask(bmp, wxColour(192, 192, 192)));
    return bmp;
}

}  // namespace

TFormBoolDisplay::TFormBoolDisplay(wxWindow* owner, bool useDesktopParent)
    : TQelForm(useDesktopParent ? nullptr : owner, "FormBoolDisplay", "Ports and Flags"),
      AddDialog(this),
      FTrue(BoolFormLight(wxColour(0, 255, 0))),
      FFalse(BoolFormLight(wxColour(0, 96, 0))),
      FGrey(BoolFormLight(wxColour(160, 160, 160))) {
    SetHelpContext(this, kBoolFormHelp);
    BtnAdd = NamedButton(this, "BtnAdd", "&Add...", wxID_ANY);
    BtnDefaults = NamedButton(this, "BtnDefaults", "&Defaults", wxID_ANY);
    BtnHelp = NamedButton(this, "BtnHelp", "&Help", wxID_ANY);
    TranslateTexts();
    AddDialog.SetBoolsOnly(true);
    AddDialog.SetShowFileMark(false);
    AddDialog.SetShowRecordNum(true);
    AddDialog.SetShowTimeStamp(true);
    AddDialog.OnSelection = [this](void*, const std::string& table, const std::string& fields) {
        if (FSelected >= 0) Model.SelectOnly(FSelected);
        Model.PlaceSelection(table, MonitorLines(fields));
        if (BtnAdd->IsEnabled()) BtnAdd->SetFocus();
    };
    AskUser = [](const std::string& text, const std::string& caption, unsigned flags) {
        return ShowMessageBox(text, caption, flags);
    };
    ChooseFile = [this](bool save, const std::string& folder) -> std::string {
        wxFileDialog dlg(this, save ? "Save Configuration" : "Load Configuration", wxString::FromUTF8(folder), "",
                         "Boolean Display Config (*.bdc)|*.bdc",
                         save ? wxFD_SAVE : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        return dlg.ShowModal() == wxID_OK ? dlg.GetPath().utf8_string() : std::string();
    };
    Model.OnChanged = [this] { UpdateDisplays(); };
    Model.OnShowWindow = [this] {
        if (!IsShown()) Show();
        else Model.Shown();
    };
    Model.OnMessage = [this](const std::string& text) { AskUser(text, "", 0); };
    Model.LoadPosition = [this](TMemIniFile& ini) { LoadSizeInfo(&ini, "BoolDisplay"); };
    Model.SavePosition = [this](TMemIniFile& ini) { SaveSizeInfo(&ini, "BoolDisplay"); };

    BtnAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddClick(); });
    BtnDefaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DefaultsClick(); });
    BtnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(kBoolFormHelp); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        PlaceButtons();
        e.Skip();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
        if (e.IsShown()) {
            Model.Shown();
            BtnDefaults->SetFocus();
            SetTitle(wxString::FromUTF8(Model.Caption()));
        } else {
            Model.Hidden();
            AddDialog.Close();
        }
        e.Skip();
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        Model.Closed();
        AddDialog.Close();
        if (e.CanVeto()) Hide();
        else Destroy();
    });
    Regrid();
}

TFormBoolDisplay::~TFormBoolDisplay() {
    Model.OnChanged = nullptr;
    Model.OnShowWindow = nullptr;
    Model.OnMessage = nullptr;
    Model.LoadPosition = Model.SavePosition = nullptr;
}

void TFormBoolDisplay::Execute(const std::string& station, TMemIniFile* ini) {
    inifile = ini;
    Model.Execute(station, ini);
}

void TFormBoolDisplay::Regrid() {
    const std::size_t n = Model.Displays().size();
    while (FLights.size() > n) {
        FLights.back()->Destroy();
        FEdits.back()->Destroy();
        FLights.pop_back();
        FEdits.pop_back();
    }
    while (FLights.size() < n) {
        const std::int32_t index = std::int32_t(FLights.size());
        auto* light = new wxBitmapButton(this, wxID_ANY, FFalse, wxDefaultPosition, wxSize(25, 25),
                                         wxBU_EXACTFIT | wxBORDER_NONE);
        auto* edit = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kBoolFormEditWidth, 21),
                                    wxTE_READONLY | wxTE_PROCESS_ENTER);
        SetHelpContext(light, kBoolFormHelp);
        SetHelpContext(edit, kBoolFormHelp);
        light->Bind(wxEVT_BUTTON, [this, index](wxCommandEvent&) {
            Model.LightClick(index);
            UpdateDisplays();
        });
        edit->Bind(wxEVT_SET_FOCUS, [this, index](wxFocusEvent& e) {
            EnterEdit(index);
            e.Skip();
        });
        edit->Bind(wxEVT_KILL_FOCUS, [this, index](wxFocusEvent& e) {
            LeaveEdit(index);
            e.Skip();
        });
        edit->Bind(wxEVT_LEFT_DCLICK, [this, index](wxMouseEvent&) { StartRename(index); });
        edit->Bind(wxEVT_RIGHT_DOWN, [this, index](wxMouseEvent&) {
            FEdits[std::size_t(index)]->SetFocus();
            EnterEdit(index);
            ShowPopup(index);
        });
        edit->Bind(wxEVT_KEY_DOWN, [this, index](wxKeyEvent& e) {
            wxTextCtrl* ed = FEdits[std::size_t(index)];
            if (e.GetKeyCode() == WXK_F2) {
                StartRename(index);
            } else if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
                Model.SetAlias(index, ed->GetValue().utf8_string());
                EndRename(index);  // at once: the focus may leave the edit later
                FLights[std::size_t(index)]->SetFocus();
            } else if (e.GetKeyCode() == WXK_ESCAPE) {
                ed->ChangeValue(wxString::FromUTF8(Model.Displays()[std::size_t(index)].FieldName));
                EndRename(index);
                FLights[std::size_t(index)]->SetFocus();
            } else {
                e.Skip();
            }
        });
        edit->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
            if (FRenaming < 0 && e.GetKeyCode() == WXK_DELETE) DeleteClick();
            else if (FRenaming < 0 && e.GetKeyCode() == WXK_INSERT) AddClick();
            else e.Skip();
        });
        ListDrag::SetDropTarget(edit, [this, index](const wxPoint&) {
            Model.SelectOnly(index);
            FSelected = index;
            AddDialog.AcceptDrop();
        });
        FLights.push_back(light);
        FEdits.push_back(edit);
    }
    PlaceAll();
}

void TFormBoolDisplay::PlaceAll() {
    const wxSize help = BtnHelp->GetBestSize();
    const int rowHeight = help.y + 3;
    for (const TBoolDisplay& d : Model.Displays()) {
        const int left = d.Column * kBoolFormColWidth + 12, top = d.Row * rowHeight + 12;
        FLights[std::size_t(d.ItemIndex)]->SetSize(left, top, 25, 25);
        FEdits[std::size_t(d.ItemIndex)]->SetSize(left + 32, top + 2, kBoolFormEditWidth, 21);
    }
    const int rows = Model.NumRows(), cols = Model.NumCols();
    const int height = rows * rowHeight + (help.y >= 26 ? 116 : 92);
    const int width = cols == 1 && help.x > 67 ? help.x * 2 + 42 : cols * kBoolFormColWidth + 24;
    SetSize(width, height);  // the window's outer size, frame included
    PlaceButtons();
    // Tab order: light, edit of each display in turn, then Add and Defaults.
    wxWindow* prev = nullptr;
    for (std::size_t i = 0; i < FLights.size(); ++i) {
        if (prev) FLights[i]->MoveAfterInTabOrder(prev);
        FEdits[i]->MoveAfterInTabOrder(FLights[i]);
        prev = FEdits[i];
    }
    if (prev) BtnAdd->MoveAfterInTabOrder(prev);
    BtnDefaults->MoveAfterInTabOrder(BtnAdd);
}

// "&Add...", "&Defaults", "&Help" at the bottom right of the client area.
// Placed again whenever the window's size changes: the frame's border is
// known only once the window is on the screen, and the client area is what
// the size leaves inside it.
void TFormBoolDisplay::PlaceButtons() {
    const wxSize client = GetClientSize();
    int x = client.x - 8;
    for (wxButton* b : {BtnHelp, BtnDefaults, BtnAdd}) {
        const wxSize s = b->GetBestSize();
        x -= s.x;
        b->SetSize(x, client.y - s.y - 8, s.x, s.y);
        x -= 6;
    }
}

void TFormBoolDisplay::UpdateDisplays() {
    if (FLights.size() != Model.Displays().size()) Regrid();
    const bool configurable = Model.Configurable();
    BtnAdd->Enable(configurable);
    for (const TBoolDisplay& d : Model.Displays()) {
        wxBitmapButton* light = FLights[std::size_t(d.ItemIndex)];
        wxTextCtrl* edit = FEdits[std::size_t(d.ItemIndex)];
        const wxBitmap& bmp = d.FieldName.empty() || d.ValueShown ? (d.BoolValue ? FTrue : FFalse) : FGrey;
        light->SetBitmap(bmp);
        light->Enable(d.Enabled);
        if (d.ItemIndex != FRenaming) edit->ChangeValue(wxString::FromUTF8(d.AliasName));
        const wxString hint = d.FieldName.empty() ? wxString() : wxString::FromUTF8(d.TableName + "." + d.FieldName);
        edit->SetToolTip(hint);
        light->SetToolTip(hint);
    }
    SetTitle(wxString::FromUTF8(Model.Caption()));
}

void TFormBoolDisplay::EnterEdit(std::int32_t index) {
    Model.SelectOnly(index);
    FSelected = index;
    for (std::size_t i = 0; i < FEdits.size(); ++i) {
        const bool on = std::int32_t(i) == index;
        if (std::int32_t(i) == FRenaming) continue;
        FEdits[i]->SetBackgroundColour(
            wxSystemSettings::GetColour(on ? wxSYS_COLOUR_HIGHLIGHT : wxSYS_COLOUR_WINDOW));
        FEdits[i]->SetForegroundColour(
            wxSystemSettings::GetColour(on ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT));
        FEdits[i]->Refresh();
    }
}

void TFormBoolDisplay::EndRename(std::int32_t index) {
    if (FRenaming != index) return;
    wxTextCtrl* edit = FEdits[std::size_t(index)];
    edit->SetEditable(false);
    edit->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    edit->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    edit->Refresh();
    FRenaming = -1;
}

void TFormBoolDisplay::LeaveEdit(std::int32_t index) {
    wxTextCtrl* edit = FEdits[std::size_t(index)];
    EndRename(index);
    edit->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    edit->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    edit->Refresh();
    Model.Displays()[std::size_t(index)].Selected = false;
    Model.SetAlias(index, edit->GetValue().utf8_string());
}

void TFormBoolDisplay::StartRename(std::int32_t index) {
    if (index < 0) return;
    wxTextCtrl* edit = FEdits[std::size_t(index)];
    FRenaming = index;
    edit->SetEditable(true);
    edit->SetBackgroundColour(*wxYELLOW);
    edit->SetForegroundColour(*wxBLACK);
    edit->Refresh();
    edit->SetFocus();
}

void TFormBoolDisplay::ShowPopup(std::int32_t index) {
    wxMenu menu;
    const bool configurable = Model.Configurable();
    menu.Append(ID_BoolAdd, "&Add...")->Enable(configurable);
    menu.Append(ID_BoolDelete, "&Delete")->Enable(configurable);
    menu.Append(ID_BoolRename, "&Rename");
    menu.AppendSeparator();
    menu.Append(ID_BoolSave, "&Save Configuration...");
    menu.Append(ID_BoolLoad, "&Load Configuration...");
    switch (GetPopupMenuSelectionFromUser(menu)) {
    case ID_BoolAdd: AddClick(); break;
    case ID_BoolDelete: DeleteClick(); break;
    case ID_BoolRename: StartRename(index); break;
    case ID_BoolSave: SaveClick(); break;
    case ID_BoolLoad: LoadClick(); break;
    default: break;
    }
}

void TFormBoolDisplay::AddClick() {
    if (!Model.Configurable()) return;
    AddDialog.Execute(Model.CurrStation(), Model.CurrType(), this);
    if (FSelected >= 0) Model.SelectOnly(FSelected);
}

void TFormBoolDisplay::DeleteClick() {
    if (!Model.Configurable()) return;
    if (FSelected >= 0) Model.SelectOnly(FSelected);
    Model.DeleteSelected();
    if (FSelected >= 0) FLights[std::size_t(FSelected)]->SetFocus();
}

void TFormBoolDisplay::RenameClick() { StartRename(FSelected); }

void TFormBoolDisplay::DefaultsClick() {
    const std::string text = GetTranslatedString(
        "REPLACESELECTION", "BoolDisplayForm",
        "This action will replace the current fields with the original default fields.\r" + std::string(23, ' ') +
            "Are you sure that you wish to proceed?");
    // MB_YESNO | MB_ICONQUESTION; IDYES
    if (AskUser(text, GetTranslatedString("CONFIRMACTION", "BoolDisplayForm", "Confirm Action"), 0x24) != 6) return;
    Model.Defaults();
}

void TFormBoolDisplay::SaveClick() {
    const std::string folder = inifile ? inifile->ReadString("BoolDisplay", "SaveDir", "") : std::string();
    std::string path = ChooseFile(true, folder);
    if (path.empty()) return;
    if (std::filesystem::path(path).extension().empty()) path += ".bdc";
    if (std::filesystem::exists(path) &&
        AskUser(GetTranslatedString("FILE_EXISTS", "BoolDisplayForm",
                                    "The selected file already exists. Do you wish to overwrite this file?"),
                GetTranslatedString("CONFIRMACTION", "", "Confirm Action"), 0x24) != 6)
        return;
    if (!Model.SaveConfiguration(path)) AskUser("Unable to write " + path + ".", "", 0);
}

void TFormBoolDisplay::LoadClick() {
    const std::string folder = inifile ? inifile->ReadString("BoolDisplay", "OpenDir", "") : std::string();
    const std::string path = ChooseFile(false, folder);
    if (path.empty()) return;
    if (!Model.LoadConfiguration(path)) AskUser("Unable to read " + path + ".", "", 0);
}

// ---- the component ------------------------------------------------------------------------------

TBooleanDialog::TBooleanDialog(wxWindow* owner) : FOwner(owner) {}

TBooleanDialog::~TBooleanDialog() {
    // The window goes later (at idle time): it leaves the connection and the
    // ini file now, which may go before it, and its timers fire no more.
    if (TFormBoolDisplay* f = FForm.get()) {
        f->Model.Release();
        f->inifile = nullptr;
        if (TFormAddSelection* a = f->AddDialog.Form()) a->Model.Release();
        f->Destroy();
    }
}

void TBooleanDialog::SetCloneTables(bool on) {
    FCloneTables = on;
    if (FForm) FForm->Model.SetCloneTables(on);
}

void TBooleanDialog::SetPaused(bool on) {
    FPaused = on;
    if (FForm) FForm->Model.SetPaused(on);
}

void TBooleanDialog::SetConnected(bool on) {
    FConnected = on;
    if (FForm) FForm->Model.SetConnected(on);
}

void TBooleanDialog::Execute(const std::string& station, TMemIniFile* myIniFile) {
    if (!FForm) {
        auto* form = new TFormBoolDisplay(FOwner, ShowButton);
        form->Model.SetServerConn(ServerConn);
        form->AddDialog.ServerConnection = ServerConn;
        form->Model.SetPaused(FPaused);
        form->Model.SetCloneTables(FCloneTables);
        FForm = form;
    }
    FForm->Execute(station, myIniFile);
}

void TBooleanDialog::Show() {
    if (FForm) FForm->Show();
}

void TBooleanDialog::Hide() {
    if (FForm) FForm->Hide();
}

void TBooleanDialog::Close() {
    if (FForm) FForm->Close();
}

}  // namespace quorvel
