// The file control window: a logger's drives with their free space, the
// files of the chosen drive with their run options, and the program summary,
// as TFileControlModel gives them; its buttons start the operations of
// TFileControlOps over the model's file manager. TFileControlDialog is the
// component that owns the window.
#pragma once

#include "quorvel/collect/FileControlModel.h"
#include "quorvel/frame/ProgressDialogs.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <memory>
#include <string>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxKeyEvent;
class wxMenu;
class wxMenuItem;
class wxStatusBar;
class wxTextCtrl;
class wxStaticText;

namespace quorvel {

class TFormRunOptions;
class TFormStopOptions;
class TFormRestartOptions;

class TFormFileControl : public TQelFrameForm, public iFileControlView {
public:
    explicit TFormFileControl(TServerConnection* connection);
    ~TFormFileControl() override;

    // ini: the program's ini file, where section "FileControl" keeps the
    // window's position (not owned; may be null).
    void Execute(const std::string& station, std::int32_t type, bool enabled, TMemIniFile* ini = nullptr);
    void RefreshFileList();

    // Questions go here when set (tests), else to message boxes.
    std::function<TFcAnswer(const std::string& text, const std::string& caption, TFcButtons)> AskHook;
    std::function<void(const std::string& text)> MessageHook;
    // A viewed file goes to these when set (tests): the desktop's opener
    // (its process id, 0 when nothing opened it) and the text view.
    std::function<int(const std::string& file, const std::string& folder)> ShellHook;
    std::function<void(const std::string& file)> TextViewHook;
    std::function<void()> OnClosing;
    std::function<void()> OnGone;  // the window is being freed

    // The window's logic: its clients, lists, operations and events
    // (OnProgramChanging, OnProgramCompiled, OnError, OnChangingRunOptions).
    TFileControlModel Model{*this};
    TActivityDialog ActivityDialog{this};

    wxListCtrl* lvDevices = nullptr;
    wxListCtrl* lvFiles = nullptr;
    wxTextCtrl* reSummary = nullptr;
    wxCheckBox* cbSetAttributes = nullptr;
    wxButton *tbSend = nullptr, *tbFormat = nullptr, *tbRefresh = nullptr, *tbRetrieve = nullptr,
             *tbRunProgram = nullptr, *tbDelete = nullptr, *tbStop = nullptr, *tbHelp = nullptr;
    // The pop-up menus of the file list and of the device list.
    wxMenu* pmFiles = nullptr;
    wxMenu* pmDevices = nullptr;
    wxMenuItem *miRetrieve = nullptr, *miDelete = nullptr, *miRename = nullptr, *miView = nullptr,
               *miRunOptions = nullptr, *miSend = nullptr, *miFormat = nullptr;
    wxStatusBar* StatusBar = nullptr;
    // The run, stop and restart option dialogs: made with the window and
    // used again, so each keeps the user's last choices.
    TFormRunOptions* RunOptionsDlg = nullptr;
    TFormStopOptions* StopOptionsDlg = nullptr;
    TFormRestartOptions* RestartOptionsDlg = nullptr;

    void SortFiles(int column);
    // Files dragged from the file list and dropped on a device row move there
    // (loggers with full file information only).
    void DropOnDevice(const std::string& device);
    // Starts editing the first selected file's name (the Rename command).
    void RenameSelected();
    bool NamesEditable() const { return Model.NamesEditable(); }
    // The window's keys: F5 refreshes; in the file list (not while a name
    // is edited) Delete deletes the selection and Ctrl+A selects every file.
    // True when the key was taken.
    bool WindowKey(const wxKeyEvent& key, bool inFileList);
    // The temporary folder of viewed files (see TFileControlDialog::SetParentWorkDir).
    void SetParentWorkDir(const std::string& dir);
    const std::string& TempFolder() const { return FTempFolder; }

    // ---- iFileControlView -----------------------------------------------------------
    void SetStatusText(int panel, const std::string& text) override;
    void Hourglass(bool busy) override;
    void Say(const std::string& text) override;
    bool WindowShown() const override { return IsShown(); }
    int SelectedDeviceRow() const override;
    void ShowDevices(const std::vector<TFcDeviceRow>& rows) override;
    void ShowFreeSpace(std::size_t row, const std::string& text) override;
    void ShowFiles(const std::vector<TFcFileRow>& rows) override;
    void ShowSummary(const std::vector<TFcSummaryLine>& lines) override;
    void CloseActivity() override;
    void CloseWindow() override;
    TFileControlUi OperationUi() override;

private:
    void SelectionChanged();
    TFcAnswer Ask(const std::string& text, const std::string& caption, TFcButtons buttons);

    void DevicesChanged();

    int FColumnToSort = 0, FLastColumn = 0;
    bool FSameColumn = false;
    std::function<void()> FCancel;
    bool FActivity = false;
    // A mouse press on the file list under way: 1 a plain one, 2 one with
    // Ctrl or Shift, 0 none.
    int FListPress = 0;
    std::string FTempFolder;

public:
    bool ActivityShown() const { return FActivity; }
};

// The warning shown before a logger's reported station name is changed.
class TFormStationNameChange : public TQelForm {
public:
    explicit TFormStationNameChange(wxWindow* owner);
    wxButton *BtnContinue, *BtnFileControl, *BtnCancel, *BtnHelp;
    std::function<void(TFormStationNameChange* form)> OnFileControlClick;
};

// The component the main window owns: creates the window on first use.
class TFileControlDialog {
public:
    ~TFileControlDialog();
    TServerConnection* ServerConnection = nullptr;
    bool RunOnSend = true;      // "Set Run Options on Send"; read from the window while it exists
    std::string WorkDir;        // the folder of the last local file chosen
    bool ChangingRunOptions = false;
    std::function<void(void* Sender)> OnProgramChanging, OnProgramCompiled, OnClosing;
    TErrorEvent OnError;  // the window's server-settings errors, with the dialog as sender

    void Execute(const std::string& station, std::int32_t type, bool enabled, TMemIniFile* ini = nullptr);
    TFormFileControl* Window() const { return FWindow; }
    // The window's temporary folder for viewed files: dir + "sys/tempFC/",
    // emptied of its files (or made); nothing happens while no window exists.
    void SetParentWorkDir(const std::string& dir);
    bool OperationPending() const;
    bool Visible() const;
    void Show();
    void Hide();
    void Refresh();
    void Close();

private:
    TFormFileControl* FWindow = nullptr;
};

}  // namespace quorvel
