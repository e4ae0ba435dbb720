#include "quorvel/collect/FileControlForm.h"

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/client/QelLocale.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>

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

std::string FcfLower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

}  // namespace

TFormFileControl::TFormFileControl(TServerConnection* connection)
    : TQelFrameForm(nullptr, "FileControlForm", "File Control", wxSize(900, 540)) {
    auto* root = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Devices"), 0, wxALL, 4);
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
    tbDelete = button("tbDelete", "&Delete");
    tbStop = button("tbStop", "S&top Program...");
    right->Add(bar, 0, wxALL, 4);
    right->Add(new wxStaticText(this, wxID_ANY, "Files"), 0, wxLEFT, 4);
    lvFiles = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT, wxDefaultValidator,
                             "lvFiles");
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

    FileManager.SetServerConnection(connection);
    FileManager.OnFilesUpdated = [this](void*, const std::string& s, std::uint32_t code) { FilesUpdated(s, code); };
    FileManager.OnFileSent = [this](void*, const std::string& s, std::uint32_t code) {
        if (s == currStation && Ops) Ops->OnFileSent(code);
    };
    FileManager.OnSendingFile = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (s == currStation && Ops) Ops->OnSendingFile(code, n);
    };
    FileManager.OnFileReceived = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t n) {
        if (s == currStation && Ops) Ops->OnFileReceived(code, n);
    };
    FileManager.OnFileDeleted = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (s == currStation && Ops) Ops->OnFileDeleted(code);
    };
    FileManager.OnAttributesChanged = [this](void*, const std::string& s, const std::string&, std::uint32_t code) {
        if (s == currStation && Ops) Ops->OnAttributesChanged(code);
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

    tbRefresh->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RefreshFileList(); });
    tbSend->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->RunOnSend = cbSetAttributes->GetValue(), Ops->Send();
    });
    tbFormat->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->Format();
    });
    tbRetrieve->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->Retrieve();
    });
    tbRunProgram->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->RunOptions();
    });
    tbDelete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->DeleteSelection();
    });
    tbStop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (Ops) Ops->StopProgram();
    });
    lvDevices->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        currDevice = lvDevices->GetItemText(e.GetIndex()).utf8_string();
        if (Ops) Ops->currDevice = currDevice;
        BuildFileList();
    });
    lvFiles->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { SelectionChanged(); });
    lvFiles->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { SelectionChanged(); });
    lvFiles->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortFiles(e.GetColumn()); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        if (FActivity && e.CanVeto()) {
            e.Veto();  // an operation shows its activity
            return;
        }
        if (OnClosing) OnClosing();
        Destroy();
    });
}

TFormFileControl::~TFormFileControl() = default;

void TFormFileControl::Say(const std::string& text) {
    if (MessageHook)
        MessageHook(text);
    else
        ShowMessageBox(text, "File Control", 0);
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
    ui.Hourglass = [](bool) {};
    ui.ActivityOpen = [this](const std::string&, const std::string& text, bool, bool, bool) {
        FActivity = true;
        StatusBar->SetStatusText(wxString::FromUTF8(text), 1);
    };
    ui.ActivityClose = [this] {
        FActivity = false;
        StatusBar->SetStatusText("", 1);
    };
    ui.ActivityVisible = [this] { return FActivity; };
    ui.ActivityCancel = [this] { return &FCancel; };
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
        wxFileDialog d(this, "Send", "", "", "All Files (*.*)|*.*", wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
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

void TFormFileControl::Execute(const std::string& station, std::int32_t type, bool enabled) {
    SetTitle(wxString::FromUTF8("File Control: " + station));
    const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
    if (TOrvaneDevice::IsArrayBased(devType) || TOrvaneDevice::IsBlp1Logger(devType)) return;
    currStation = station;
    currType = type;
    hasAccess = enabled;
    Port = std::make_unique<TFileManagerPort>(FileManager, station);
    Ops = std::make_unique<TFileControlOps>(*Port, MakeUi(), type, TOrvaneDevice::hasFullFileInfo(devType));
    cbSetAttributes->Enable(type != 64);
    reSummary->Enable(type != 64);
    tbFormat->Enable(hasAccess);
    tbSend->Enable(hasAccess || type == 64);
    tbRunProgram->Enable(hasAccess);
    tbDelete->Enable(hasAccess);
    tbStop->Enable(hasAccess);
    if (IsShown()) {
        Raise();
    } else {
        currDevice = "CPU";
        Show();
        RefreshFileList();
    }
}

void TFormFileControl::RefreshFileList() {
    if (FileManager.UpdateFilesList(currStation)) StatusBar->SetStatusText("Refreshing the file information", 1);
}

void TFormFileControl::FilesUpdated(const std::string& station, std::uint32_t outcome) {
    if (station != currStation) return;
    StatusBar->SetStatusText("", 1);
    if (Ops && Ops->OnFilesUpdated(outcome)) return;
    static const char* const reasons[] = {"Communications are disabled",
                                          "The communication link with the station failed",
                                          "The security code was not recognized by the station.",
                                          "The transaction number used was not valid."};
    if (outcome == 1) {
        BuildDeviceList();
        if (Ops) Ops->ApplyPendingRunOption();
    } else if (outcome >= 2 && outcome <= 5) {
        Say(std::string("Unable to read the file system. ") + reasons[outcome - 2]);
    }
}

void TFormFileControl::BuildDeviceList() {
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
        if (devices[i] == currDevice) lvDevices->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    }
    BuildFileList();
}

void TFormFileControl::BuildFileList() {
    lvFiles->DeleteAllItems();
    const auto* s = FileManager.FindStation(currStation);
    long row = 0;
    if (s) {
        for (auto& f : s->Files) {
            if (f->Name.empty() || FcfLower(f->Device) != FcfLower(currDevice)) continue;
            std::string options = " ";
            if (f->RunNow || f->Paused)
                options = f->RunOnStart ? (f->Paused ? "stopped, power up" : "running, power up")
                                        : (f->Paused ? "stopped" : "running");
            else if (f->RunOnStart)
                options = "power up";
            lvFiles->InsertItem(row, wxString::FromUTF8(f->Name));
            lvFiles->SetItem(row, 1, wxString::FromUTF8(options));
            lvFiles->SetItem(row, 2, wxString::FromUTF8(FcFileSizeCell(f->FileSize)));
            lvFiles->SetItem(row, 3, wxString::FromUTF8(f->LastUpdate));
            lvFiles->SetItem(row, 4, f->Read_Only ? "R" : "RW");
            ++row;
        }
    }
    tbRetrieve->Enable(row > 0);
    if (hasAccess) tbStop->Enable(!FileManager.RunningProgram.empty());
    StatusBar->SetStatusText(wxString::Format("%d files", int(row)), 0);
    SelectionChanged();
    BuildSummary();
}

void TFormFileControl::BuildSummary() {
    reSummary->Clear();
    if (currType == 64) return;
    const std::string none = "No Program";
    const std::string running = FileManager.RunningProgram.empty() ? none : FileManager.RunningProgram;
    const std::string powerup = FileManager.PowerupProgram.empty() ? none : FileManager.PowerupProgram;
    bool paused = false;
    if (const auto* s = FileManager.FindStation(currStation))
        for (auto& f : s->Files) paused = paused || (f->Paused && f->Name == FileManager.RunningProgram);
    const std::string state = running == none ? none : paused ? "stopped" : "running";
    auto line = [this](const std::string& label, const std::string& value, bool red) {
        reSummary->SetDefaultStyle(wxTextAttr(*wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(label));
        reSummary->SetDefaultStyle(wxTextAttr(red ? *wxRED : *wxBLACK));
        reSummary->AppendText(wxString::FromUTF8(value) + "\n");
    };
    line("Running Program: ", running, running == none);
    line("Run On Power Up Program: ", powerup, powerup == none);
    line("Program State: ", state, state != "running");
    line("===============", "", false);
    if (Ops) line("", running == none ? none : Ops->compResults, false);
}

void TFormFileControl::SelectionChanged() {
    std::vector<std::string> selected;
    for (long i = lvFiles->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
         i = lvFiles->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        selected.push_back(lvFiles->GetItemText(i).utf8_string());
    if (Ops) Ops->Selected = selected;
    const bool program = std::any_of(selected.begin(), selected.end(), FcIsProgramFile);
    tbRunProgram->Enable(hasAccess && program);
    tbDelete->Enable(hasAccess && !selected.empty());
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

void TFileControlDialog::Execute(const std::string& station, std::int32_t type, bool enabled) {
    if (!FWindow) {
        FWindow = new TFormFileControl(ServerConnection);
        FWindow->OnClosing = [this] { FWindow = nullptr; };
    }
    FWindow->Execute(station, type, enabled);
}

}  // namespace quorvel
