// Quorvel's main window: the logger list on the left, the Clock/Program,
// Monitor and Collect pages, the toolbar, menus and the status bar with the
// link state. A thin view over TMainWindowLogic.
#pragma once

#include "quorvel/collect/CollectAreaManager.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/ui/ToolsOptions.h"
#include "quorvel/ui/MainWindowLogic.h"
#include "quorvel/ui/MainWindowPages.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxDialog;
class wxNotebook;
class wxPanel;
class wxRichTextCtrl;
class wxToolBar;
class wxVListBox;

namespace quorvel {

class TClockProgramPanel;
class TCommFailedDialog;
class TFormChangeAddress;
class TFormCollect;
class TFormDownload;
class TFormMaxTime;
class TFormOptions;
class TRichTextSummaryTarget;
class TTerminalEmulatorDialog;

// The tool bar's picture at an index of its list (16 by 16).
wxBitmap ToolbarPicture(int index);

class TFormMain : public TQelFrameForm, private iMainView {
public:
    // progDir: the folder of the program (the server library lies there).
    // link: a station link in place of the window's station tools (none:
    // the station tools and statistics of TMainWindowLogic).
    TFormMain(const std::string& progDir, iLoggerLink* link = nullptr, const std::string& ipcGlobal = {},
              const std::string& ipcLocal = {});
    ~TFormMain() override;

    TMainWindowLogic& Logic() { return *FLogic; }
    class TKiroWizardDialog* KiroWizard() const { return FKiroWizard.get(); }
    TMainWindowPages& Pages() { return *FPages; }
    // Runs the creation steps; false when the program must not start.
    bool Start();
    void RestoreAndRaise() override;

    // The user's answers, replaced by tests (default: the program's message
    // boxes and input box).
    std::function<void(const std::string&)> MessageHook;
    std::function<bool(const std::string&)> ConfirmHook;
    std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> InputHook;
    // Shows a modal window of the main window (default ShowModal); tests
    // drive its widgets and return the button's result.
    std::function<int(wxDialog& dialog)> ModalHook;
    // Gets the send window of a sibling program's request before it shows
    // (tests drive its widgets instead of its modal loop).
    std::function<void(TFormDownload&)> PrepareSendWindow;
    // The first show's wait while the program is still starting (default:
    // the GUI thread waits that many milliseconds; tests record it).
    std::function<void(int ms)> FirstShowWait;

    // Controls, named as the window names them.
    wxVListBox* lbLgrs = nullptr;
    wxNotebook* PageControl = nullptr;
    wxRichTextCtrl* RichEditSummary = nullptr;
    wxToolBar* tbMain = nullptr;
    wxPanel* StatusPanel = nullptr;
    std::string StatusText() const;
    // The pages and the small windows the program keeps for its whole run.
    TClockProgramPanel* PnlMain = nullptr;
    TFormCollect* FormCollect = nullptr;
    TFormMaxTime* FormMaxTime = nullptr;
    TFormChangeAddress* FormChangeAddress = nullptr;
    TFormOptions* FormOptions = nullptr;
    TTerminalEmulatorDialog& TerminalDialog() { return *FTerminal; }
    class TFileControlDialog* FileControl() const { return FFileControl.get(); }
    // The edition's tools: paths, about-box folders, shown commands.
    void ApplyEditionTools();
    // The tool commands' ids, in the order of ToolTable().
    static int ToolMenuId(std::size_t index) { return ID_miToolFirst + int(index); }
    static int ToolButtonId(std::size_t index) { return ID_BtnToolFirst + int(index); }

    enum : int {
        ID_BtnConnect = 5100, ID_BtnAdd, ID_BtnDelete, ID_BtnEdit, ID_BtnStatusTable, ID_BtnFileControl,
        ID_miConnect, ID_miUpdateTableDefs, ID_miStationStatus, ID_miFileControl, ID_miTerminal,
        ID_miAddLogger, ID_miDeleteLogger, ID_miEditLogger, ID_miRenameLogger, ID_miBackup,
        ID_miComputerAddress, ID_miSaveLogs, ID_miOptions, ID_miHelp, ID_miAbout,
        ID_miShowHints, ID_miSplit, ID_BtnSplit, ID_miCheckUpdates, ID_miFeedback,
        ID_miSaveConfig, ID_miLoadConfig, ID_miRetrieve, ID_miCalibrate, ID_miAppPaths, ID_miExit,
        ID_miLanguageFirst = 5300, ID_miToolFirst = 5400, ID_BtnToolFirst = 5450
    };
    // The picture the Connect button shows: 0 disconnected, 1 connected,
    // 23 while the link is being made.
    int ConnectImage() const { return FConnectImage; }

private:
    // iMainView
    void SetCaption(const std::string& caption) override;
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool ConfirmWarning(const std::string& text, bool yesCancel) override;
    bool ConfirmDelete(const std::string& text) override;
    std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                        const std::string& value) override;
    void ListChanged() override;
    void CommandsChanged() override;
    iSummaryTarget& Summary() override;
    void EnableWindow(bool enabled) override;
    void StatusBarChanged() override;
    void ShowPage(int index) override;
    void ShowCommFailed(const std::string& text, const std::string& station) override;
    void CloseCommFailed() override;
    void RequestClose() override;

    void BuildMenus();
    void BuildToolbar();
    void FitLoggerPanel();
    void ArrangeToolbar();
    void ApplyHelpMenuTexts();
    // Each toolbar button's key and its English caption and hint.
    struct TToolText {
        int id;
        std::string name, caption, hint;
    };
    std::vector<TToolText> FToolTexts;
    int FConnectImage = 0;
    void OnCloseWindow(wxCloseEvent& e);
    void OnCommand(wxCommandEvent& e);
    void OnCharHook(wxKeyEvent& e);

    std::unique_ptr<TMainWindowLogic> FLogic;
    std::unique_ptr<TMainWindowPages> FPages;
    // The Collect page's own server clients.
    std::unique_ptr<TCollectAreaManager> FCollectAreas;
    std::unique_ptr<TDataCollector> FCollectData;
    std::unique_ptr<TTerminalEmulatorDialog> FTerminal;
    std::vector<std::string> FLanguages;
    std::vector<std::string> FAboutPaths;
    // Give Feedback's page in the desktop's browser.
    TWebPageOpener FFeedbackOpener;
    void BuildPages(wxWindow* tsSetup, wxWindow* tsCollect);
    int RunModal(wxDialog& dialog);
    void OptionsClick();
    void TerminalClick();
    void LanguageClick(std::size_t index);
    void PageCommandsChanged();
    void FitToolbarWidth();
    std::unique_ptr<TRichTextSummaryTarget> FSummary;
    std::unique_ptr<TCommFailedDialog> FCommFailed;
    std::unique_ptr<class TFileControlDialog> FFileControl;
    void FileControlClick();
    // The setup wizard (Add Datalogger, Edit Datalogger Setup).
    std::unique_ptr<class TKiroWizardDialog> FKiroWizard;
    void ExecuteWizard(bool add, const std::string& welcome = {});
    std::unique_ptr<class TStatusDialog> FStatusDialog;
    TStatusDialog& StatusDialog();
    void StationStatusClick();

public:
    // The unattended status check of the current logger (the status checks' CheckStatus).
    void CheckStationStatus();

private:
    bool FClosePosted = false;
    bool FFirstShown = false;
};

}  // namespace quorvel
