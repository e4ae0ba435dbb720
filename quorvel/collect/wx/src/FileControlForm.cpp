#include "quorvel/collect/FileControlForm.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/collect/DataTables.h"
#include "quorvel/collect/TableFill.h"
#include "quorvel/frame/RunOptionsForms.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/cursor.h>
#include <wx/dirdlg.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/statbmp.h>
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

std::string FcfLower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// The free-space fields of the status table, by device row ("CPU" takes the first it finds).
const char* const kFcfFreeFields[] = {"CardBytesFree", "CardABytesFree", "CardBBytesFree", "CPUDriveFree",
                                      "USRDriveFree",  "ProgMemFree",    "DLDBytesFree"};

std::uint64_t FcfBytes(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::uint64_t {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
                return x > 0 ? static_cast<std::uint64_t>(x) : 0;
            return 0;
        },
        v);
}

// A variable's value as text.
std::string FcfValueText(const TQelVariant& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::string>) return x;
            else if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
            else if constexpr (std::is_arithmetic_v<T>) return GeneralFloat(static_cast<double>(x));
            else return std::string();
        },
        v);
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

// A retrieved file shown as a document, never run: images in an image
// viewer, everything else as text.
void FcfShowDocument(wxWindow* parent, const std::string& path, bool image) {
    wxDialog viewer(parent, wxID_ANY, wxString::FromUTF8(std::filesystem::path(path).filename().string()),
                    wxDefaultPosition, wxSize(640, 480), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    wxImage picture;
    if (image && picture.LoadFile(wxString::FromUTF8(path))) {
        sizer->Add(new wxStaticBitmap(&viewer, wxID_ANY, wxBitmap(picture)), 1, wxEXPAND | wxALL, 4);
    } else {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        auto* box = new wxTextCtrl(&viewer, wxID_ANY, wxString::FromUTF8(text.str()), wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        sizer->Add(box, 1, wxEXPAND | wxALL, 4);
    }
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
        auto* b = new wxButton(this, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT,
                               wxDefaultValidator, name);
        bar->Add(b, 0, wxRIGHT, 2);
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
        {"File Name", 170}, {"Run Options", 120}, {"Size", 80}, {"Modified", 140}, {"Attributes", 70}};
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

    FileManager.SetServerConnection(connection);
    DataCollector.SetServerConnection(connection);
    caManager.SetServerConnection(connection);
    caManager.SetMonitorSettings(false);
    StationTools.SetServerConnection(connection);
    ServerSettings.SetServerConnection(connection);
    lvFiles->SetDropTarget(new FcfDropTarget([this](const std::vector<std::string>& paths) {
        if (Ops) {
            Ops->RunOnSend = cbSetAttributes->GetValue();
            Ops->SendFiles(paths);
        }
    }));

    // Free space of loggers without full file information: a clone of their
    // status area, advised.
    caManager.OnAreaCloned = [this](void*, const std::string& logger, const std::string& area,
                                    const std::string& clone, int code) {
        if (code != 1 || !SameName(logger, currStation) || !SameName(area, "status")) return;
        clonedStatus = clone;
        caManager.SetScheduleEnabled(currStation, clone, false);
        caManager.SetCacheData(currStation, clone, true);
        caManager.SetDataFileOption(currStation, clone, 1);
        caManager.ResetCollectArea(currStation, clone);
        caManager.SetTableCollectAllOnFirstPoll(currStation, clone, false);
        caManager.SetTableRecordsToCollectOnFirstPoll(currStation, clone, 1);
        caManager.SetTableCollectMode(currStation, clone, 1);
    };
    caManager.OnAreaDeleted = [this](void*, const std::string&, const std::string& area, int) {
        if (!clonedStatus.empty() && SameName(area, clonedStatus)) clonedStatus.clear();
    };
    DataCollector.OnTableDefinitions = [this](void*, const std::string& station, const std::string& table,
                                              std::uint32_t) {
        if (!SameName(station, currStation)) return;
        if (!clonedStatus.empty() && SameName(table, clonedStatus)) {
            collecting = DataCollector.StartDataAdvise(currStation, clonedStatus);
            if (collecting) DataCollector.PollTable(currStation, clonedStatus, false);
        }
        if (SameName(table, "Status") && osVerStr.empty()) DataCollector.GetVariable(currStation, "Status", "OSVersion", 1);
        // The status table's fields are known now: the clone can be made.
        if (SameName(table, "Status") && clonedStatus.empty() &&
            !TOrvaneDevice::hasFullFileInfo(TOrvaneDevice::IntToDevType(currType)) && lvDevices->GetItemCount() > 0)
            StatusPath();
    };
    DataCollector.OnData = [this](void*, const std::string& station, const std::string& table, std::uint32_t n) {
        if (SameName(station, currStation) && SameName(table, clonedStatus)) StatusData(table, n);
    };
    auto adviseEnded = [this](void*, const std::string&, const std::string&, std::uint32_t) { collecting = false; };
    DataCollector.OnDataAdviseStopped = adviseEnded;
    DataCollector.OnDataAdviseFailed = adviseEnded;
    DataCollector.OnVariableGotten = [this](void*, std::uint32_t code, const std::string&, const std::string&,
                                            const std::string& field, const std::string&,
                                            const std::vector<TQelVariant>& values) {
        if (code != 1) return;
        std::string text;
        for (auto& v : values) {
            const std::string part = FcfValueText(v);
            if (part == std::string(1, '\0')) break;
            text += part;
        }
        if (SameName(field, "OSVersion")) {
            osVerStr = FcText("OSVERERSION", "OS Version: ") + text;
            if (Ops) Ops->osVerStr = osVerStr;
        }
        else if (SameName(field, "CompileResults"))
            CompileResultsChanged(text);
    };
    // Compile results and table definitions after a program change.
    StationTools.OnMapChanged = [this](void*, std::int32_t) {
        if (!monitoring && !currStation.empty()) monitoring = StationTools.StartMonitoringSettings(currStation);
    };
    StationTools.OnProgSettingsChanged = [this](void*, const std::string& logger) {
        if (SameName(logger, currStation)) CompileResultsChanged(StationTools.GetCompileResults(currStation));
    };
    StationTools.OnTablesUpdated = [this](void*, const std::string& station, std::int32_t) {
        if (!SameName(station, currStation)) return;
        if (ActivityDialog.Visible()) ActivityDialog.CloseSelf();
        FActivity = false;
        Hourglass(false);
        if (Ops) Ops->OnTablesUpdated();
        if (OnProgramCompiled) OnProgramCompiled();
    };
    // The network lock held while the logger's program changes.
    ServerSettings.OnNetworkLocked = [this](void*) { hasLock = true; };
    ServerSettings.OnNetworkLockFailed = [this](void*, int, const std::string&, const std::string&) { hasLock = false; };
    ServerSettings.OnNetworkUnLocked = [this](void*, std::uint32_t) { hasLock = false; };
    ServerSettings.OnError = [this](void*, std::uint32_t, std::uint32_t code, const std::string& text) {
        if (OnError) OnError(code, text);
    };
    FileManager.OnSessionClosed = [this](void*, std::int32_t, const std::string&) { SessionClosed(); };
    FileManager.OnFilesUpdated = [this](void*, const std::string& s, std::uint32_t code) { FilesUpdated(s, code); };
    FileManager.OnFileSent = [this](void*, const std::string& s, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnFileSent(code);
    };
    FileManager.OnSendingFile = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (SameName(s, currStation) && Ops) Ops->OnSendingFile(code, n);
    };
    FileManager.OnFileReceived = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (SameName(s, currStation) && Ops) Ops->OnFileReceived(code, n);
    };
    FileManager.OnFileDeleted = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnFileDeleted(code);
    };
    FileManager.OnAttributesChanged = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (SameName(s, currStation) && Ops) Ops->OnAttributesChanged(code);
    };
    FileManager.OnDiscFormated = [this](void*, const std::string&, std::uint32_t code) {
        if (Ops) Ops->OnDiscFormated(code);
    };
    FileManager.OnProgramStopped = [this](void*, std::uint32_t code) {
        if (Ops) Ops->OnProgramStopped(code);
    };
    FileManager.OnMapChanged = [this](void*) {
        if (IsShown()) RefreshFileList();
    };
    FileManager.OnError = [this](void*, std::int32_t, const std::string& text) { Say(text); };

    // The commands, each from its button and its pop-up menu item.
    const auto send = [this] {
        if (Ops) Ops->RunOnSend = cbSetAttributes->GetValue(), Ops->Send();
        Raise();
    };
    const auto format = [this] {
        if (Ops) Ops->Format();
    };
    const auto retrieve = [this] {
        if (Ops) Ops->Retrieve();
        Raise();
    };
    const auto runOptions = [this] {
        if (Ops) Ops->RunOptions();
    };
    const auto remove = [this] {
        if (!Ops) return;
        Ops->OperationPending = true;
        Ops->DeleteSelection();
        Ops->OperationPending = false;
    };
    tbRefresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        RefreshFileList();
        DataCollector.GetVariable(currStation, "Status", "CompileResults", 1);
    });
    tbSend->Bind(wxEVT_BUTTON, [send](wxCommandEvent&) { send(); });
    tbFormat->Bind(wxEVT_BUTTON, [format](wxCommandEvent&) { format(); });
    tbRetrieve->Bind(wxEVT_BUTTON, [retrieve](wxCommandEvent&) { retrieve(); });
    tbRunProgram->Bind(wxEVT_BUTTON, [runOptions](wxCommandEvent&) { runOptions(); });
    tbDelete->Bind(wxEVT_BUTTON, [remove](wxCommandEvent&) { remove(); });
    tbStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->StopProgram();
    });
    tbHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { HelpShowContext(258); });
    pmFiles->Bind(wxEVT_MENU, [retrieve](wxCommandEvent&) { retrieve(); }, miRetrieve->GetId());
    pmFiles->Bind(wxEVT_MENU, [remove](wxCommandEvent&) { remove(); }, miDelete->GetId());
    pmFiles->Bind(wxEVT_MENU, [this](wxCommandEvent&) { RenameSelected(); }, miRename->GetId());
    pmFiles->Bind(wxEVT_MENU, [this](wxCommandEvent&) {
        if (Ops) Ops->View();
    }, miView->GetId());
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
    lvFiles->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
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
        if (!FEditable) e.Veto();
    });
    lvFiles->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) {
        if (e.IsEditCancelled() || !Ops) return;
        const std::string oldName = lvFiles->GetItemText(e.GetIndex()).utf8_string();
        if (!Ops->RenameInPlace(oldName, e.GetLabel().utf8_string())) e.Veto();  // the old name stays
    });
    // A file dragged to a device row moves there.
    lvFiles->Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) {
        if (!TOrvaneDevice::hasFullFileInfo(TOrvaneDevice::IntToDevType(currType))) return;
        wxTextDataObject data(wxString::FromUTF8(Ops ? Ops->currDevice : currDevice));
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
        if (Ops) Ops->filesToSend.clear(), Ops->filesToRetrieve.clear(), Ops->filesToDelete.clear();
        if (!clonedStatus.empty() && !currStation.empty()) DataCollector.StopDataAdvise(currStation, clonedStatus);
        if (monitoring) StationTools.StopMonitoringSettings(currStation);
        for (TOptionsForm* d : {static_cast<TOptionsForm*>(RunOptionsDlg), static_cast<TOptionsForm*>(StopOptionsDlg)})
            if (d->IsShown()) d->Finish(wxID_CANCEL);
        ReleaseLock();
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

void TFormFileControl::SessionClosed() {
    Hourglass(false);
    if (OnChangingRunOptions) OnChangingRunOptions(false);
    StatusBar->SetStatusText("", 1);
    ReleaseLock();
    Close();
}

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

TFileControlUi TFormFileControl::MakeUi() {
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
    ui.ViewDocument = [this](const std::string& path, bool image) { FcfShowDocument(this, path, image); };
    ui.RunOptions = [this](const std::string& name, const std::string& running, bool runNow, bool runOnPowerUp,
                           bool cardOpts, bool sending) -> std::optional<TFcRunChoice> {
        TFormRunOptions& d = *RunOptionsDlg;
        if (d.Execute(name, running, runNow, runOnPowerUp, cardOpts, sending, TOrvaneDevice::IntToDevType(currType)) !=
            wxID_OK)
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
    // One lock at a time: asked for unless this window holds it already.
    ui.LockNetwork = [this] {
        if (hasLock) return;
        ServerSettings.LockNetwork();
        hasLock = true;
    };
    ui.UpdateTableDefs = [this] { StationTools.UpdateTableDefs(currStation, 1); };
    ui.ProgramChanging = [this] {
        if (OnProgramChanging) OnProgramChanging();
    };
    ui.SetChangingRunOptions = [this](bool on) {
        if (OnChangingRunOptions) OnChangingRunOptions(on);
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
        const std::string filter = currType == 43 ? "LX105 Files (*.bin)|*.bin"
                                   : FEditable    ? "OBJ Files (*.obj)|*.obj|All Files (*.*)|*.*"
                                                  : "All Files (*.*)|*.*";
        wxFileDialog d(this, "Send", wxString::FromUTF8(Ops ? Ops->WorkDir : std::string()), "",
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
    const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
    if (TOrvaneDevice::IsArrayBased(devType) || TOrvaneDevice::IsBlp1Logger(devType)) return;
    // The operations keep their state (queues, a run option waiting for the
    // next listing) while the window is opened again for the same logger.
    const bool sameLogger = Ops && SameName(station, currStation) && type == currType;
    currStation = station;
    currType = type;
    hasAccess = enabled;
    if (!sameLogger) {
        const std::string workDir = Ops ? Ops->WorkDir : std::string();
        Port = std::make_unique<TFileManagerPort>(FileManager, station);
        Ops = std::make_unique<TFileControlOps>(*Port, MakeUi(), type, TOrvaneDevice::hasFullFileInfo(devType));
        Ops->WorkDir = workDir;
        if (!FTempFolder.empty()) Ops->TempFolder = FTempFolder;
    }
    // Operating-system images and in-place names for the types that take them.
    static const std::int32_t kObjTypes[] = {44, 52, 54, 63, 64, 66, 67};
    FEditable = std::find(std::begin(kObjTypes), std::end(kObjTypes), type) != std::end(kObjTypes);
    osVerStr.clear();
    cbSetAttributes->Enable(type != 64);
    reSummary->Enable(type != 64);
    if (IsShown()) {
        Raise();
    } else {
        currDevice = "CPU";
        const long cpu = lvDevices->FindItem(-1, "CPU");
        if (cpu != wxNOT_FOUND) lvDevices->SetItemState(cpu, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        inifile = ini;
        if (inifile) LoadSizeInfo(inifile, "FileControl");
        Show();
        RefreshFileList();
    }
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
        if (Ops && tbDelete->IsEnabled()) Ops->DeleteSelection();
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
    const std::string device = lvDevices->GetItemText(row).utf8_string();
    if (device == currDevice && Ops && Ops->currDevice == device) return;
    currDevice = device;
    if (Ops) Ops->currDevice = currDevice;
    BuildFileList();
}

void TFormFileControl::DropOnDevice(const std::string& device) {
    if (!Ops || !TOrvaneDevice::hasFullFileInfo(TOrvaneDevice::IntToDevType(currType))) return;
    Ops->MoveToDevice(device);
    if (Ops->currDevice == currDevice) return;
    currDevice = Ops->currDevice;
    BuildFileList();
}

void TFormFileControl::RenameSelected() {
    const long row = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row != wxNOT_FOUND && FEditable) lvFiles->EditLabel(row);
}

void TFormFileControl::RefreshFileList() {
    if (FileManager.UpdateFilesList(currStation)) {
        StatusBar->SetStatusText(wxString::FromUTF8(FcText("REFRESHINGINFO", "Refreshing the file information")), 1);
        Hourglass(true);
    }
}

void TFormFileControl::FilesUpdated(const std::string& station, std::uint32_t outcome) {
    if (!SameName(station, currStation)) return;
    Hourglass(false);
    StatusBar->SetStatusText("", 1);
    ReleaseLock();
    if (Ops && Ops->OnFilesUpdated(outcome)) return;
    static const std::pair<const char*, const char*> reasons[] = {
        {"COMM_DISABLED", "Communications are disabled"},
        {"COMMLINKFAILED", "The communication link with the station failed"},
        {"BADSECURITY", "The security code was not recognized by the station."},
        {"BADTRANSNUM", "The transaction number used was not valid."}};
    if (outcome == 1) {
        BuildDeviceList();
        if (Ops) Ops->ApplyPendingRunOption();
    } else if (outcome >= 2 && outcome <= 5) {
        const auto& [key, text] = reasons[outcome - 2];
        Say(FcText("NOFILESYS", "Unable to read the file system.") + " " + FcText(key, text));
    }
}

void TFormFileControl::BuildDeviceList() {
    const long selected = lvDevices->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    lvDevices->DeleteAllItems();
    std::vector<std::string> devices;
    if (const auto* s = FileManager.FindStation(currStation)) devices = s->Devices;
    if (std::find(devices.begin(), devices.end(), "CPU") == devices.end()) devices.push_back("CPU");
    std::sort(devices.begin(), devices.end());
    const bool full = TOrvaneDevice::hasFullFileInfo(TOrvaneDevice::IntToDevType(currType));
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const long row = lvDevices->InsertItem(long(i), wxString::FromUTF8(devices[i]));
        if (full) {
            std::int64_t free = FileManager.GetLongFileSize(currStation, devices[i]);
            if (free == 0) free = FileManager.GetFileSize(currStation, devices[i], "");
            lvDevices->SetItem(row, 1, wxString::FromUTF8(FcSizeText(static_cast<std::uint64_t>(free))));
        }
    }
    if (!full) StatusPath();
    if (selected >= 0 && selected < lvDevices->GetItemCount()) {
        currDevice = lvDevices->GetItemText(selected).utf8_string();
        if (Ops) Ops->currDevice = currDevice;
    }
    BuildFileList();
}

void TFormFileControl::BuildFileList() {
    for (long i = 0; i < lvDevices->GetItemCount(); ++i)
        if (SameName(lvDevices->GetItemText(i).utf8_string(), currDevice) &&
            !(lvDevices->GetItemState(i, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED))
            lvDevices->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    lvFiles->DeleteAllItems();
    const auto* s = FileManager.FindStation(currStation);
    long row = 0;
    if (s) {
        for (auto& f : s->Files) {
            if (f->Name.empty() || FcfLower(f->Device) != FcfLower(currDevice)) continue;
            std::string options = " ";
            if (f->RunNow || f->Paused)
                options = f->RunOnStart ? (f->Paused ? FcText("RUNALWAYSSTOPPED_STR", "stopped, power up")
                                                     : FcText("RUNALWAYS_STR", "running, power up"))
                                        : (f->Paused ? FcText("STOPPED_STR", "stopped") : FcText("RUNNOW_STR", "running"));
            else if (f->RunOnStart)
                options = FcText("RUNONPOWERUP_STR", "power up");
            lvFiles->InsertItem(row, wxString::FromUTF8(f->Name));
            lvFiles->SetItem(row, 1, wxString::FromUTF8(options));
            lvFiles->SetItem(row, 2, wxString::FromUTF8(FcFileSizeCell(f->FileSize)));
            lvFiles->SetItem(row, 3, wxString::FromUTF8(f->LastUpdate));
            lvFiles->SetItem(row, 4, wxString::FromUTF8(f->Read_Only ? FcText("READ_ONLY", "R") : FcText("READ_WRITE", "RW")));
            if (f->RunNow || f->Paused) lvFiles->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            ++row;
        }
    }
    tbRetrieve->Enable(row > 0);
    miRetrieve->Enable(row > 0);
    miView->Enable(row > 0);
    if (hasAccess) tbStop->Enable(!FileManager.RunningProgram.empty());
    if (IsShown()) lvFiles->SetFocus();
    std::string count = FcText("NUMFILES", "%d files");
    if (const auto at = count.find("%d"); at != std::string::npos) count.replace(at, 2, std::to_string(row));
    StatusBar->SetStatusText(wxString::FromUTF8(count), 0);
    SelectionChanged();
    BuildSummary();
}

void TFormFileControl::BuildSummary() {
    reSummary->Clear();
    if (currType == 64) return;
    const std::string none = FcText("NOPROGRAM", "No Program");
    const std::string running = FileManager.RunningProgram.empty() ? none : FileManager.RunningProgram;
    const std::string powerup = FileManager.PowerupProgram.empty() ? none : FileManager.PowerupProgram;
    bool paused = false;
    if (const auto* s = FileManager.FindStation(currStation))
        for (auto& f : s->Files) paused = paused || (f->Paused && f->Name == FileManager.RunningProgram);
    const std::string stopped = FcText("STOPPED_STR", "stopped");
    const std::string state = running == none ? none : paused ? stopped : FcText("RUNNOW_STR", "running");
    auto line = [this](const std::string& label, const std::string& value, bool red) {
        reSummary->SetDefaultStyle(wxTextAttr(*wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(label));
        reSummary->SetDefaultStyle(wxTextAttr(red ? *wxRED : *wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(value) + "\n");
    };
    line(FcText("RUNNING_PROG", "Running Program: "), running, running == none);
    line(FcText("POWERUP_PROG", "Run On Power Up Program: "), powerup, powerup == none);
    line(FcText("PROG_STATE", "Program State: "), state, state == none || state == stopped);
    line("===============", "", false);
    if (Ops) {
        if (running == none) Ops->compResults = none;
        line("", Ops->compResults, false);
    }
}

void TFormFileControl::ReleaseLock() {
    if (!hasLock) return;
    ServerSettings.UnLockNetwork();
    hasLock = false;
}

void TFormFileControl::StatusPath() {
    if (collecting) {
        DataCollector.PollTable(currStation, clonedStatus, false);
        return;
    }
    if (!clonedStatus.empty()) return;
    const std::vector<std::string> known = CollectorLines(DataCollector.GetFields(currStation, "status"));
    std::string fields;
    for (const char* field : kFcfFreeFields)
        if (std::any_of(known.begin(), known.end(), [&](const std::string& k) { return SameName(k, field); }))
            fields += std::string(field) + "\n";
    if (caManager.CloneCollectArea(currStation, "Status", "FC_Status", fields, 3, 0, 0, 0)) clonedStatus = "FC_Status";
}

void TFormFileControl::StatusData(const std::string& table, std::uint32_t numRecs) {
    const std::uint32_t last = numRecs > 0 ? numRecs - 1 : 0;
    auto has = [&](const char* field) { return DataCollector.GetField(currStation, table, field) != nullptr; };
    auto fill = [&](const std::string& device, const char* field) {
        if (!has(field)) return;
        const long row = lvDevices->FindItem(-1, wxString::FromUTF8(device));
        if (row == wxNOT_FOUND) return;
        const std::uint64_t bytes = FcfBytes(DataCollector.GetDataValue(currStation, table, last, field));
        lvDevices->SetItem(row, 1, wxString::FromUTF8(FcSizeText(bytes)));
    };
    fill("CRD", "CardBytesFree");
    fill("P4A", "CardABytesFree");
    fill("P4B", "CardBBytesFree");
    fill("USR", "USRDriveFree");
    for (const char* cpu : {"CPUDriveFree", "DLDBytesFree", "ProgMemFree"})
        if (has(cpu)) {
            fill("CPU", cpu);
            break;
        }
    DataCollector.ContinueDataAdvise(currStation, table);
}

void TFormFileControl::CompileResultsChanged(const std::string& text) {
    if (!Ops || SameName(text, Ops->compResults)) return;
    Ops->compResults = text;
    BuildSummary();
    std::string trimmed = text;
    trimmed.erase(0, trimmed.find_first_not_of(" \t\r\n"));
    trimmed.erase(trimmed.find_last_not_of(" \t\r\n") + 1);
    if (Ops->ShowCompileResults && trimmed != "No Program") {
        Ops->ShowCompileResults = false;
        Say(FcText("COMPILERESULTS", "Compile Results: ") + text + "\n" + osVerStr);
    }
}

void TFormFileControl::SelectionChanged() {
    std::vector<std::string> selected;
    for (long i = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = lvFiles->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(lvFiles->GetItemText(i).utf8_string());
    if (Ops) Ops->Selected = selected;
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
    std::vector<std::vector<std::string>> rows;
    for (long i = 0; i < lvFiles->GetItemCount(); ++i) {
        std::vector<std::string> cells;
        for (int c = 0; c < lvFiles->GetColumnCount(); ++c) cells.push_back(lvFiles->GetItemText(i, c).utf8_string());
        rows.push_back(std::move(cells));
    }
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        const auto& x = FSameColumn ? b : a;
        const auto& y = FSameColumn ? a : b;
        if (column == 2) return FcfSizeOf(x[2]) < FcfSizeOf(y[2]);
        return FcfLower(x[std::size_t(column)]) < FcfLower(y[std::size_t(column)]);
    });
    lvFiles->DeleteAllItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        lvFiles->InsertItem(long(i), wxString::FromUTF8(rows[i][0]));
        for (std::size_t c = 1; c < rows[i].size(); ++c)
            lvFiles->SetItem(long(i), int(c), wxString::FromUTF8(rows[i][c]));
    }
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
    BtnContinue = new wxButton(this, wxID_OK, "Continue", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "BtnContinue");
    BtnFileControl = new wxButton(this, wxID_ANY, "File Control...", wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "BtnFileControl");
    BtnCancel = new wxButton(this, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "BtnCancel");
    BtnHelp = new wxButton(this, wxID_HELP, "Help", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "BtnHelp");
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
    if (Ops) Ops->TempFolder = FTempFolder;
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
            if (FWindow && FWindow->Ops) WorkDir = FWindow->Ops->WorkDir;
            if (FWindow) RunOnSend = FWindow->cbSetAttributes->GetValue();
            FWindow = nullptr;
            if (OnClosing) OnClosing(this);
        };
        FWindow->OnProgramChanging = [this] {
            if (OnProgramChanging) OnProgramChanging(FWindow);
        };
        FWindow->OnProgramCompiled = [this] {
            if (OnProgramCompiled) OnProgramCompiled(FWindow);
        };
        FWindow->OnChangingRunOptions = [this](bool on) { ChangingRunOptions = on; };
        FWindow->OnError = [this](std::uint32_t code, const std::string& text) {
            if (OnError) OnError(this, static_cast<std::int32_t>(code), text);
        };
        FWindow->OnGone = [this] { FWindow = nullptr; };
    }
    FWindow->Execute(station, type, enabled, ini);
    // The work folder goes to a new window; one already open keeps the
    // folder last chosen in it.
    if (FWindow->Ops && FWindow->Ops->WorkDir.empty()) FWindow->Ops->WorkDir = WorkDir;
    if (FWindow->Ops && !FWindow->TempFolder().empty()) FWindow->Ops->TempFolder = FWindow->TempFolder();
}

void TFileControlDialog::SetParentWorkDir(const std::string& dir) {
    if (FWindow) FWindow->SetParentWorkDir(dir);
}

bool TFileControlDialog::OperationPending() const { return FWindow && FWindow->Ops && FWindow->Ops->OperationPending; }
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
