#include "quorvel/collect/FileControlForm.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/frame/QelFormState.h"
#include "quorvel/frame/QelWxHelpers.h"
#include "quorvel/frame/RunOptionsForms.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cursor.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {

namespace {

// A cell's number for the size sort: the text without its unit, commas dropped.
double FcfSizeOf(const std::string& cell) {
    std::string digits;
    for (char ch : cell.substr(0, cell.size() > 3 ? cell.size() - 3 : 0))
        if (ch != ',') digits += ch;
    double v = 0;
    return TryStrToFloat(digits, v) ? v : 0;
}

std::string FcReplaceFirst(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Files dropped from the desktop are sent to the device shown.
class FcfDropTarget : public wxFileDropTarget {
public:
    explicit FcfDropTarget(std::function<void(const std::vector<std::string>&)> send) : FSend(std::move(send)) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
        // Folders dropped with the files are left out.
        std::vector<std::string> paths;
        std::error_code ec;
        for (auto& n : names)
            if (!std::filesystem::is_directory(n.utf8_string(), ec)) paths.push_back(n.utf8_string());
        FSend(paths);
        return true;
    }

private:
    std::function<void(const std::vector<std::string>&)> FSend;
};

// A file of the file list dropped on a row of the device list: the row's
// device (none for a drop beside the rows).
class FcfDeviceDropTarget : public wxTextDropTarget {
public:
    FcfDeviceDropTarget(wxListCtrl* list, std::function<void(const std::string&)> dropped)
        : FList(list), FDropped(std::move(dropped)) {}
    bool OnDropText(wxCoord x, wxCoord y, const wxString&) override {
        int flags = 0;
        const long row = FList->HitTest(wxPoint(x, y), flags);
        if (row == wxNOT_FOUND) return false;
        FDropped(FList->GetItemText(row).utf8_string());
        return true;
    }

private:
    wxListCtrl* FList;
    std::function<void(const std::string&)> FDropped;
};

// The text of a viewed file that no desktop program opens, shown
// read-only in a window of its own; the file is never run.
void FcfShowText(wxWindow* parent, const std::string& path) {
    wxDialog viewer(parent, wxID_ANY, wxString::FromUTF8(std::filesystem::path(path).filename().string()),
                    wxDefaultPosition, wxSize(640, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto* box = new wxTextCtrl(&viewer, wxID_ANY, wxString::FromUTF8(text.str()), wxDefaultPosition, wxDefaultSize,
                               wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    sizer->Add(box, 1, wxEXPAND | wxALL, 4);
    viewer.SetSizer(sizer);
    viewer.ShowModal();
}

}  // namespace

TFormFileControl::TFormFileControl(TServerConnection* connection)
    : TQelFrameForm(nullptr, "FileControlForm", "File Control", wxSize(900, 540)) {
    auto* root = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Devices", wxDefaultPosition, wxDefaultSize, 0, "lblDevices"), 0,
              wxALL, 4);
    lvDevices = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(220, -1), wxLC_REPORT | wxLC_SINGLE_SEL,
                               wxDefaultValidator, "lvDevices");
    lvDevices->AppendColumn("Device", wxLIST_FORMAT_LEFT, 70);
    lvDevices->AppendColumn("Bytes Free", wxLIST_FORMAT_RIGHT, 140);
    left->Add(lvDevices, 1, wxEXPAND | wxALL, 4);
    cbSetAttributes = new wxCheckBox(this, wxID_ANY, "Set Run Options on Send", wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "cbSetAttributes");
    cbSetAttributes->SetValue(true);
    left->Add(cbSetAttributes, 0, wxALL, 4);
    root->Add(left, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    auto button = [&](const char* name, const char* caption) {
        auto* b = NamedButton(this, name, caption, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        // Room around each caption, and the buttons apart, as a tool bar's.
        b->SetMinSize(wxSize(b->GetBestSize().x + 12, -1));
        bar->Add(b, 0, wxRIGHT, 6);
        return b;
    };
    tbSend = button("tbSend", "&Send...");
    tbFormat = button("tbFormat", "&Format");
    tbRefresh = button("tbRefresh", "R&efresh");
    tbRetrieve = button("tbRetrieve", "&Retrieve...");
    tbRunProgram = button("tbRunProgram", "R&un Options...");
    bar->AddSpacer(10);
    tbDelete = button("tbDelete", "&Delete");
    bar->AddSpacer(10);
    tbStop = button("tbStop", "S&top Program...");
    tbHelp = button("tbHelp", "&Help");
    right->Add(bar, 0, wxALL, 4);
    right->Add(new wxStaticText(this, wxID_ANY, "Files", wxDefaultPosition, wxDefaultSize, 0, "lblFiles"), 0, wxLEFT,
               4);
    // Names are edited in place only for the types that allow it (the
    // edit is refused at its start for the others).
    lvFiles = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_EDIT_LABELS,
                             wxDefaultValidator, "lvFiles");
    const std::pair<const char*, int> columns[] = {
        {"File Name", 160}, {"Run Options", 150}, {"Size", 80}, {"Modified", 165}, {"Attributes", 80}};
    for (auto& [caption, width] : columns) lvFiles->AppendColumn(caption, wxLIST_FORMAT_LEFT, width);
    right->Add(lvFiles, 3, wxEXPAND | wxALL, 4);
    reSummary = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(-1, 110),
                               wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, wxDefaultValidator, "reSummary");
    right->Add(reSummary, 1, wxEXPAND | wxALL, 4);
    root->Add(right, 1, wxEXPAND);
    SetSizer(root);
    StatusBar = CreateStatusBar(2);

    pmFiles = new wxMenu;
    miRetrieve = pmFiles->Append(wxID_ANY, "&Retrieve File...");
    miDelete = pmFiles->Append(wxID_ANY, "&Delete File");
    miRename = pmFiles->Append(wxID_ANY, "Re&name File");
    miView = pmFiles->Append(wxID_ANY, "&View File");
    pmFiles->AppendSeparator();
    miRunOptions = pmFiles->Append(wxID_ANY, "R&un Options...");
    pmDevices = new wxMenu;
    miSend = pmDevices->Append(wxID_ANY, "&Send File...");
    miFormat = pmDevices->Append(wxID_ANY, "&Format Device");
    TranslateTexts();
    const std::pair<wxMenuItem*, const char*> menuKeys[] = {
        {miRetrieve, "miRetrieve"}, {miDelete, "miDelete"}, {miRename, "miRename"},     {miView, "miView"},
        {miRunOptions, "miRunOptions"}, {miSend, "miSend"}, {miFormat, "miFormat"}};
    for (auto& [item, key] : menuKeys)
        item->SetItemLabel(wxString::FromUTF8(
            GetTranslatedString(std::string(key) + ".Caption", "FileControlForm", item->GetItemLabel().utf8_string())));
    const std::pair<const char*, const char*> deviceColumns[] = {{"DEVICESTR", "Device"}, {"BYTESFREE", "Bytes Free"}};
    for (int c = 0; c < 2; ++c) {
        wxListItem item;
        item.SetText(wxString::FromUTF8(FcText(deviceColumns[c].first, deviceColumns[c].second)));
        lvDevices->SetColumn(c, item);
    }
    const std::pair<const char*, const char*> fileColumns[] = {{"FILE_NAME", "File Name"},
                                                               {"RUNOPTIONS", "Run Options"},
                                                               {"SIZESTR", "Size"},
                                                               {"MODIFIED", "Modified"},
                                                               {"ATTRIBUTES", "Attributes"}};
    for (int c = 0; c < 5; ++c) {
        wxListItem item;
        item.SetText(wxString::FromUTF8(FcText(fileColumns[c].first, fileColumns[c].second)));
        lvFiles->SetColumn(c, item);
    }
    SetHelpContext(this, 258);
    RunOptionsDlg = new TFormRunOptions(this);
    StopOptionsDlg = new TFormStopOptions(this);
    RestartOptionsDlg = new TFormRestartOptions(this);

    Model.SetServerConnection(connection);
    lvFiles->SetDropTarget(new FcfDropTarget([this](const std::vector<std::string>& paths) {
        if (Model.Ops) {
            Model.Ops->RunOnSend = cbSetAttributes->GetValue();
            Model.Ops->SendFiles(paths);
        }
    }));

    // The commands, each from its button and its pop-up menu item.
    const auto send = [this] {
        if (Model.Ops) Model.Ops->RunOnSend = cbSetAttributes->GetValue(), Model.Ops->Send();
        Raise();
    };
    const auto format = [this] {
        if (Model.Ops) Model.Ops->Format();
    };
    const auto retrieve = [this] {
        if (Model.Ops) Model.Ops->Retrieve();
        Raise();
    };
    const auto runOptions = [this] {
        if (Model.Ops) Model.Ops->RunOptions();
    };
    const auto remove = [this] {
        if (!Model.Ops) return;
        Model.Ops->OperationPending = true;
        Model.Ops->DeleteSelection();
        Model.Ops->OperationPending = false;
    };
    tbRefresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Model.RefreshWithCompileResults(); });
    tbSend->Bind(wxEVT_BUTTON, [send](wxCommandEvent&) { send(); });
    tbFormat->Bind(wxEVT_BUTTON, [format](wxCommandEvent&) { format(); });
    tbRetrieve->Bind(wxEVT_BUTTON, [retrieve](wxCommandEvent&) { retrieve(); });
    tbRunProgram->Bind(wxEVT_BUTTON, [runOptions](wxCommandEvent&) { runOptions(); });
    tbDelete->Bind(wxEVT_BUTTON, [remove](wxCommandEvent&) { remove(); });
    tbStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Model.Ops) Model.Ops->StopProgram();
    });
    tbHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(258); });
    pmFiles->Bind(wxEVT_MENU, [retrieve](wxCommandEvent&) { retrieve(); }, miRetrieve->GetId());
    pmFiles->Bind(wxEVT_MENU, [remove](wxCommandEvent&) { remove(); }, miDelete->GetId());
    pmFiles->Bind(wxEVT_MENU, [this](wxCommandEvent&) { RenameSelected(); }, miRename->GetId());
    pmFiles->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (Model.Ops) Model.Ops->View();
        },
        miView->GetId());
    pmFiles->Bind(wxEVT_MENU, [runOptions](wxCommandEvent&) { runOptions(); }, miRunOptions->GetId());
    pmDevices->Bind(wxEVT_MENU, [send](wxCommandEvent&) { send(); }, miSend->GetId());
    pmDevices->Bind(wxEVT_MENU, [format](wxCommandEvent&) { format(); }, miFormat->GetId());
    lvFiles->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { PopupMenu(pmFiles); });
    lvDevices->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) { PopupMenu(pmDevices); });

    lvDevices->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { DevicesChanged(); });
    lvDevices->Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
        DevicesChanged();
        e.Skip();
    });
    // A plain click selects its row alone, whatever was selected before
    // (the running program's row is, when the list is built); Ctrl and
    // Shift extend the selection. The press is noted before the list itself
    // handles it, with the keys it came with.
    for (wxWindow* part : lvFiles->GetChildren())
        part->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            FListPress = e.ControlDown() || e.ShiftDown() ? 2 : 1;
            CallAfter([this] { FListPress = 0; });
            e.Skip();
        });
    lvFiles->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        if (FListPress == 1)
            for (long i = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
                 i = lvFiles->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
                if (i != e.GetIndex()) lvFiles->SetItemState(i, 0, wxLIST_STATE_SELECTED);
        SelectionChanged();
    });
    lvFiles->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
    lvFiles->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortFiles(e.GetColumn()); });
    lvFiles->Bind(wxEVT_LIST_ITEM_ACTIVATED, [runOptions, this](wxListEvent&) {
        if (tbRunProgram->IsEnabled()) runOptions();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        bool inFiles = false;
        for (wxWindow* w = wxWindow::FindFocus(); w && !inFiles; w = w->GetParent()) inFiles = w == lvFiles;
        if (!WindowKey(e, inFiles)) e.Skip();
    });
    lvFiles->Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this](wxListEvent& e) {
        if (!Model.NamesEditable()) e.Veto();
    });
    lvFiles->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) {
        if (e.IsEditCancelled() || !Model.Ops) return;
        const std::string oldName = lvFiles->GetItemText(e.GetIndex()).utf8_string();
        if (!Model.Ops->RenameInPlace(oldName, e.GetLabel().utf8_string())) e.Veto();  // the old name stays
    });
    // A file dragged to a device row moves there.
    lvFiles->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) {
        if (!Model.FullFileInfo()) return;
        wxTextDataObject data(wxString::FromUTF8(Model.Ops ? Model.Ops->currDevice : Model.currDevice));
        wxDropSource source(data, lvFiles);
        source.DoDragDrop(wxDrag_CopyOnly);
    });
    lvDevices->SetDropTarget(new FcfDeviceDropTarget(lvDevices, [this](const std::string& device) {
        DropOnDevice(device);
    }));

    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (FActivity && e.CanVeto()) {
            e.Veto();  // an operation shows its activity
            return;
        }
        lvDevices->DeleteAllItems();
        lvFiles->DeleteAllItems();
        Model.Closing();
        for (TOptionsForm* d : {static_cast<TOptionsForm*>(RunOptionsDlg), static_cast<TOptionsForm*>(StopOptionsDlg)})
            if (d->IsShown()) d->Finish(wxID_CANCEL);
        Model.ReleaseLock();
        if (OnClosing) OnClosing();
        Hourglass(false);
        if (inifile) SaveSizeInfo(inifile, "FileControl");
        Destroy();
    });
}

TFormFileControl::~TFormFileControl() {
    delete pmFiles;
    delete pmDevices;
    if (OnGone) OnGone();
}

void TFormFileControl::Hourglass(bool busy) { SetCursor(busy ? wxCursor(wxCURSOR_WAIT) : wxNullCursor); }

void TFormFileControl::Say(const std::string& text) {
    if (MessageHook)
        MessageHook(text);
    else
        ShowMessageBox(text, FcText("FILECTRL", "File Control"), 0);
}

TFcAnswer TFormFileControl::Ask(const std::string& text, const std::string& caption, TFcButtons buttons) {
    if (AskHook) return AskHook(text, caption, buttons);
    const unsigned flags = buttons == TFcButtons::OkCancel ? 1 : buttons == TFcButtons::YesNo ? 4 : 3;
    switch (ShowMessageBox(text, caption, flags | 0x20)) {
    case 1: return TFcAnswer::Ok;
    case 6: return TFcAnswer::Yes;
    case 7: return TFcAnswer::No;
    default: return TFcAnswer::Cancel;
    }
}

TFileControlUi TFormFileControl::OperationUi() {
    TFileControlUi ui;
    ui.Ask = [this](const std::string& t, const std::string& c, TFcButtons b) { return Ask(t, c, b); };
    ui.ShowError = [this](const std::string& t) { Say(t); };
    ui.ShowMessage = [this](const std::string& t) { Say(t); };
    ui.SetStatus = [this](const std::string& t) { StatusBar->SetStatusText(wxString::FromUTF8(t), 1); };
    ui.Hourglass = [this](bool busy) { Hourglass(busy); };
    ui.ActivityOpen = [this](const std::string& title, const std::string& text, bool cancellable, bool toLogger,
                             bool gauge) {
        FActivity = true;
        StatusBar->SetStatusText(wxString::FromUTF8(text), 1);
        ActivityDialog.OnCancel = [this](void*) {
            if (FCancel) FCancel();
        };
        ActivityDialog.Execute(title, text, gauge, toLogger, false, false);
        if (!cancellable) ActivityDialog.HideCancel();
    };
    ui.ActivityClose = [this] {
        FActivity = false;
        StatusBar->SetStatusText("", 1);
        if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
    };
    ui.ActivityVisible = [this] { return FActivity; };
    ui.ActivityText = [this](const std::string& text) { ActivityDialog.SetActionText(text); };
    ui.ActivityProgress = [this](std::uint64_t done, std::uint64_t total, const std::string& text) {
        ActivityDialog.UpdateProgress(static_cast<std::uint32_t>(std::min<std::uint64_t>(done, UINT32_MAX)),
                                      static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX)), "bytes");
        ActivityDialog.SetProgressText(text);
    };
    ui.ActivityCancel = [this] { return &FCancel; };
    ui.ChooseFolder = [this]() -> std::optional<std::string> {
        wxDirDialog d(this, "Select the folder for the retrieved files");
        if (d.ShowModal() != wxID_OK) return std::nullopt;
        std::string folder = d.GetPath().utf8_string();
        if (folder.empty() || folder.back() != '/') folder += '/';
        return folder;
    };
    // A viewed file opens in the desktop's program for it; a file nothing
    // opens is shown as text, unless it is a picture.
    ui.ViewDocument = [this](const std::string& path, bool image) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        const int opened = ShellHook ? ShellHook(path, folder) : OpenWithShell(path, {}, folder);
        if (opened != 0 || image) return;
        if (TextViewHook)
            TextViewHook(path);
        else
            FcfShowText(this, path);
    };
    ui.RunOptions = [this](const std::string& name, const std::string& running, bool runNow, bool runOnPowerUp,
                           bool cardOpts, bool sending) -> std::optional<TFcRunChoice> {
        TFormRunOptions& d = *RunOptionsDlg;
        if (d.Execute(name, running, runNow, runOnPowerUp, cardOpts, sending,
                      TOrvaneDevice::IntToDevType(Model.currType)) != wxID_OK)
            return std::nullopt;
        return TFcRunChoice{d.Action, d.RunOnPowerUp, d.MsgStr};
    };
    ui.StopOptions = [this](const std::string& running) -> std::optional<TFcStopChoice> {
        TFormStopOptions& d = *StopOptionsDlg;
        d.SetFileName(running);
        if (d.ShowModal() != wxID_OK) return std::nullopt;
        return TFcStopChoice{d.EraseFiles, d.ClearPowerUp()};
    };
    ui.RestartOptions = [this](const std::string& name, bool runOnStart) -> std::optional<TFcRestartChoice> {
        TFormRestartOptions& d = *RestartOptionsDlg;
        if (d.Execute(name, runOnStart) != wxID_OK) return std::nullopt;
        return TFcRestartChoice{d.Action, d.ProgramName, d.RunOnStart};
    };
    ui.FileExists = [](const std::string& p) {
        std::error_code ec;
        return std::filesystem::exists(p, ec);
    };
    ui.FileSize = [](const std::string& p) -> std::uint64_t {
        std::error_code ec;
        const auto n = std::filesystem::file_size(p, ec);
        return ec ? 0 : n;
    };
    ui.ChooseFilesToSend = [this] {
        std::vector<std::string> out;
        // Operating-system images only for the types that load them.
        const std::string filter = Model.currType == 43    ? "LX105 Files (*.bin)|*.bin"
                                   : Model.NamesEditable() ? "OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"
                                                           : "All Files (*.*)|*.*";
        wxFileDialog d(this, "Send", wxString::FromUTF8(Model.Ops ? Model.Ops->WorkDir : std::string()), "",
                       wxString::FromUTF8(filter), wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (d.ShowModal() == wxID_OK) {
            wxArrayString paths;
            d.GetPaths(paths);
            for (auto& p : paths) out.push_back(p.utf8_string());
        }
        return out;
    };
    ui.ChooseSaveFile = [this](const std::string& name) -> std::optional<std::string> {
        wxFileDialog d(this, "Retrieve", "", wxString::FromUTF8(name), "All Files (*.*)|*.*", wxFD_SAVE);
        if (d.ShowModal() != wxID_OK) return std::nullopt;
        return d.GetPath().utf8_string();
    };
    return ui;
}

void TFormFileControl::Execute(const std::string& station, std::int32_t type, bool enabled, TMemIniFile* ini) {
    SetTitle(wxString::FromUTF8(FcReplaceFirst(FcText("STATIONCAPTION", "File Control: %s"), station)));
    if (!Model.Open(station, type, enabled)) return;
    if (!FTempFolder.empty()) Model.Ops->TempFolder = FTempFolder;
    cbSetAttributes->Enable(type != 64);
    reSummary->Enable(type != 64);
    if (IsShown()) {
        Raise();
    } else {
        Model.currDevice = "CPU";
        const long cpu = lvDevices->FindItem(-1, "CPU");
        if (cpu != wxNOT_FOUND) lvDevices->SetItemState(cpu, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        inifile = ini;
        if (inifile) LoadSizeInfo(inifile, "FileControl");
        Show();
        RefreshFileList();
    }
    const bool hasAccess = Model.hasAccess;
    tbFormat->Enable(hasAccess);
    miFormat->Enable(hasAccess);
    tbSend->Enable(hasAccess || type == 64);
    miSend->Enable(hasAccess || type == 64);
    tbRunProgram->Enable(hasAccess);
    miRunOptions->Enable(hasAccess);
    tbDelete->Enable(hasAccess);
    miDelete->Enable(hasAccess);
    tbStop->Enable(hasAccess);
    miRename->Enable(hasAccess || type == 64);
}

bool TFormFileControl::WindowKey(const wxKeyEvent& key, bool inFileList) {
    if (key.GetKeyCode() == WXK_F5 && !key.HasAnyModifiers()) {
        RefreshFileList();
        return true;
    }
    if (!inFileList || lvFiles->GetEditControl()) return false;  // an edited name keeps its keys
    if (key.GetKeyCode() == WXK_DELETE && !key.HasAnyModifiers()) {
        if (Model.Ops && tbDelete->IsEnabled()) Model.Ops->DeleteSelection();
        return true;
    }
    if (key.GetKeyCode() == 'A' && key.GetModifiers() == wxMOD_CONTROL) {
        for (long i = 0; i < lvFiles->GetItemCount(); ++i)
            lvFiles->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        SelectionChanged();
        return true;
    }
    return false;
}

void TFormFileControl::DevicesChanged() {
    const long row = lvDevices->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row == wxNOT_FOUND) return;
    Model.SelectDevice(lvDevices->GetItemText(row).utf8_string());
}

void TFormFileControl::DropOnDevice(const std::string& device) { Model.DropOnDevice(device); }

void TFormFileControl::RenameSelected() {
    const long row = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row != wxNOT_FOUND && Model.NamesEditable()) lvFiles->EditLabel(row);
}

void TFormFileControl::RefreshFileList() { Model.RefreshFileList(); }

void TFormFileControl::SetStatusText(int panel, const std::string& text) {
    StatusBar->SetStatusText(wxString::FromUTF8(text), panel);
}

int TFormFileControl::SelectedDeviceRow() const {
    return static_cast<int>(lvDevices->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void TFormFileControl::ShowDevices(const std::vector<TFcDeviceRow>& rows) {
    lvDevices->DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long row = lvDevices->InsertItem(long(i), wxString::FromUTF8(rows[i].Device));
        if (!rows[i].BytesFree.empty()) lvDevices->SetItem(row, 1, wxString::FromUTF8(rows[i].BytesFree));
    }
}

void TFormFileControl::ShowFreeSpace(std::size_t row, const std::string& text) {
    if (row < std::size_t(lvDevices->GetItemCount())) lvDevices->SetItem(long(row), 1, wxString::FromUTF8(text));
}

void TFormFileControl::ShowFiles(const std::vector<TFcFileRow>& rows) {
    for (long i = 0; i < lvDevices->GetItemCount(); ++i)
        if (SameName(lvDevices->GetItemText(i).utf8_string(), Model.currDevice) &&
            !(lvDevices->GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            lvDevices->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    lvFiles->DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const long row = long(i);
        const TFcFileRow& f = rows[i];
        lvFiles->InsertItem(row, wxString::FromUTF8(f.Name));
        lvFiles->SetItem(row, 1, wxString::FromUTF8(f.RunOptions));
        lvFiles->SetItem(row, 2, wxString::FromUTF8(f.Size));
        lvFiles->SetItem(row, 3, wxString::FromUTF8(f.Modified));
        lvFiles->SetItem(row, 4, wxString::FromUTF8(f.Attributes));
        if (f.Running) lvFiles->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    tbRetrieve->Enable(!rows.empty());
    miRetrieve->Enable(!rows.empty());
    miView->Enable(!rows.empty());
    if (Model.hasAccess) tbStop->Enable(!Model.FileManager.RunningProgram.empty());
    if (IsShown()) lvFiles->SetFocus();
    SelectionChanged();
}

void TFormFileControl::ShowSummary(const std::vector<TFcSummaryLine>& lines) {
    reSummary->Clear();
    for (const TFcSummaryLine& l : lines) {
        reSummary->SetDefaultStyle(wxTextAttr(*wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(l.Label));
        reSummary->SetDefaultStyle(wxTextAttr(l.Red ? *wxRED : *wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(l.Value) + "\n");
    }
}

void TFormFileControl::CloseActivity() {
    if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
    FActivity = false;
}

void TFormFileControl::CloseWindow() { Close(); }

void TFormFileControl::SelectionChanged() {
    std::vector<std::string> selected;
    for (long i = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = lvFiles->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(lvFiles->GetItemText(i).utf8_string());
    if (Model.Ops) Model.Ops->Selected = selected;
    const bool hasAccess = Model.hasAccess;
    const bool program = std::any_of(selected.begin(), selected.end(), FcIsProgramFile);
    tbRunProgram->Enable(hasAccess && program);
    miRunOptions->Enable(hasAccess && program);
    tbDelete->Enable(hasAccess && !selected.empty());
    miDelete->Enable(hasAccess && !selected.empty());
    miRename->Enable(hasAccess && !selected.empty());
}

void TFormFileControl::SortFiles(int column) {
    FColumnToSort = column;
    FSameColumn = column == FLastColumn ? !FSameColumn : false;
    FLastColumn = column;
    // Each row keeps its selection: the operations act on what stays highlighted.
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < lvFiles->GetItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < lvFiles->GetColumnCount(); ++c) cells.push_back(lvFiles->GetItemText(i, c).utf8_string());
        cells.push_back(lvFiles->GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED ? "1" : "");
        rows.push_back(std::move(cells));
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const auto& x = FSameColumn ? b : a;
        const auto& y = FSameColumn ? a : b;
        if (column == 2) return FcfSizeOf(x[2]) < FcfSizeOf(y[2]);
        return text::less(x[std::size_t(column)], y[std::size_t(column)]);
    });
    lvFiles->DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        lvFiles->InsertItem(long(i), wxString::FromUTF8(rows[i][0]));
        for (std::size_t c = 1; c + 1 < rows[i].size(); ++c)
            lvFiles->SetItem(long(i), int(c), wxString::FromUTF8(rows[i][c]));
        if (!rows[i].back().empty()) lvFiles->SetItemState(long(i), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    SelectionChanged();
}

TFormStationNameChange::TFormStationNameChange(wxWindow* owner)
    : TQelForm(owner, "StationNameChange", "Change Reported Station Name", wxSize(460, 200),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    auto* root = new wxBoxSizer(wxVERTICAL);
    auto label = [&](const char* text) {
        auto* l = new wxStaticText(this, wxID_ANY, text);
        l->SetFont(l->GetFont().Bold());
        l->Wrap(430);
        root->Add(l, 0, wxALL, 8);
    };
    label("Warning: If a program that writes to a card is currently running in the datalogger, you must use File "
          "Control to stop the program and delete the data files on the card before you change the reported station "
          "name.");
    label("Failing to stop the program will result in unusable data on the card or the name change will fail.");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    BtnContinue = NamedButton(this, "BtnContinue", "Continue", wxID_OK);
    BtnFileControl = NamedButton(this, "BtnFileControl", "File Control...", wxID_ANY);
    BtnCancel = NamedButton(this, "BtnCancel", "Cancel", wxID_CANCEL);
    BtnHelp = NamedButton(this, "BtnHelp", "Help", wxID_HELP);
    for (wxButton* b : {BtnContinue, BtnFileControl, BtnCancel, BtnHelp}) buttons->Add(b, 0, wxALL, 4);
    root->Add(buttons, 0, wxALIGN_CENTER | wxALL, 4);
    SetSizer(root);
    SetHelpContext(this, 20091);
    BtnFileControl->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (OnFileControlClick) OnFileControlClick(this);
    });
    BtnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(20091); });
    TranslateTexts();
}

void TFormFileControl::SetParentWorkDir(const std::string& dir) {
    std::string base = dir;
    if (!base.empty() && base.back() != '/') base += '/';
    FTempFolder = base + "sys/tempFC/";
    std::error_code ec;
    if (std::filesystem::is_directory(FTempFolder, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(FTempFolder, ec))
            if (entry.is_regular_file(ec) || entry.is_symlink(ec)) std::filesystem::remove(entry.path(), ec);
    } else {
        std::filesystem::create_directories(FTempFolder, ec);
    }
    if (Model.Ops) Model.Ops->TempFolder = FTempFolder;
}

TFileControlDialog::~TFileControlDialog() {
    if (FWindow) {
        FWindow->OnClosing = nullptr;
        FWindow->OnGone = nullptr;
        FWindow->Destroy();
    }
}

void TFileControlDialog::Execute(const std::string& station, std::int32_t type, bool enabled, TMemIniFile* ini) {
    if (!FWindow) {
        FWindow = new TFormFileControl(ServerConnection);
        FWindow->cbSetAttributes->SetValue(RunOnSend);
        FWindow->OnClosing = [this] {
            if (FWindow && FWindow->Model.Ops) WorkDir = FWindow->Model.Ops->WorkDir;
            if (FWindow) RunOnSend = FWindow->cbSetAttributes->GetValue();
            FWindow = nullptr;
            if (OnClosing) OnClosing(this);
        };
        FWindow->Model.OnProgramChanging = [this] {
            if (OnProgramChanging) OnProgramChanging(FWindow);
        };
        FWindow->Model.OnProgramCompiled = [this] {
            if (OnProgramCompiled) OnProgramCompiled(FWindow);
        };
        FWindow->Model.OnChangingRunOptions = [this](bool on) { ChangingRunOptions = on; };
        FWindow->Model.OnError = [this](std::uint32_t code, const std::string& text) {
            if (OnError) OnError(this, static_cast<std::int32_t>(code), text);
        };
        FWindow->OnGone = [this] { FWindow = nullptr; };
    }
    FWindow->Execute(station, type, enabled, ini);
    // The work folder goes to a new window; one already open keeps the
    // folder last chosen in it.
    TFileControlOps* ops = FWindow->Model.Ops.get();
    if (ops && ops->WorkDir.empty()) ops->WorkDir = WorkDir;
    if (ops && !FWindow->TempFolder().empty()) ops->TempFolder = FWindow->TempFolder();
}

void TFileControlDialog::SetParentWorkDir(const std::string& dir) {
    if (FWindow) FWindow->SetParentWorkDir(dir);
}

bool TFileControlDialog::OperationPending() const {
    return FWindow && FWindow->Model.Ops && FWindow->Model.Ops->OperationPending;
}
bool TFileControlDialog::Visible() const { return FWindow && FWindow->IsShown(); }
void TFileControlDialog::Show() {
    if (FWindow) FWindow->Show();
}
void TFileControlDialog::Hide() {
    if (FWindow) FWindow->Hide();
}
void TFileControlDialog::Refresh() {
    if (FWindow) FWindow->RefreshFileList();
}
void TFileControlDialog::Close() {
    if (FWindow) FWindow->Close();
}

}  // namespace quorvel
