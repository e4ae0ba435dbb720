// The file control window: a logger's drives with their free space, the
// files of the chosen drive with their run options, and the program summary;
// its buttons start the operations of TFileControlOps over the window's own
// file manager. TFileControlDialog is the component that owns the window.
#pragma once

#include "quorvel/collect/FileControlOps.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/ui/QelForms.h"

#include <functional>
#include <memory>
#include <string>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxStatusBar;
class wxTextCtrl;

namespace quorvel {

class TFormFileControl : public TQelFrameForm {
public:
    explicit TFormFileControl(TServerConnection* connection);
    ~TFormFileControl() override;

    void Execute(const std::string& station, std::int32_t type, bool enabled);
    void RefreshFileList();

    // Questions go here when set (tests), else to message boxes.
    std::function<TFcAnswer(const std::string& text, const std::string& caption, TFcButtons)> AskHook;
    std::function<void(const std::string& text)> MessageHook;
    std::function<void()> OnClosing;

    TFileManager FileManager;
    std::unique_ptr<TFileManagerPort> Port;
    std::unique_ptr<TFileControlOps> Ops;
    std::string currStation, currDevice = "CPU";
    std::int32_t currType = 0;
    bool hasAccess = false;

    wxListCtrl* lvDevices = nullptr;
    wxListCtrl* lvFiles = nullptr;
    wxTextCtrl* reSummary = nullptr;
    wxCheckBox* cbSetAttributes = nullptr;
    wxButton *tbSend = nullptr, *tbFormat = nullptr, *tbRefresh = nullptr, *tbRetrieve = nullptr,
             *tbRunProgram = nullptr, *tbDelete = nullptr, *tbStop = nullptr;
    wxStatusBar* StatusBar = nullptr;

    void SortFiles(int column);

private:
    TFileControlUi MakeUi();
    void FilesUpdated(const std::string& station, std::uint32_t outcome);
    void BuildDeviceList();
    void BuildFileList();
    void BuildSummary();
    void SelectionChanged();
    void Say(const std::string& text);
    TFcAnswer Ask(const std::string& text, const std::string& caption, TFcButtons buttons);

    int FColumnToSort = 0, FLastColumn = 0;
    bool FSameColumn = false;
    std::function<void()> FCancel;
    bool FActivity = false;

public:
    bool ActivityShown() const { return FActivity; }
};

// The component the main window owns: creates the window on first use.
class TFileControlDialog {
public:
    TServerConnection* ServerConnection = nullptr;
    void Execute(const std::string& station, std::int32_t type, bool enabled);
    TFormFileControl* Window() const { return FWindow; }

private:
    TFormFileControl* FWindow = nullptr;
};

}  // namespace quorvel
