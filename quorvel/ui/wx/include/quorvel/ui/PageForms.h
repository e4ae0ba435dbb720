// The main window's working pages and small windows as thin wx views:
// the Collect Data page (TFormCollect) with its results window
// (TFormDetails), the Clock/Program groups (TClockProgramPanel), the
// "Maximum Time On-Line" countdown (TFormMaxTime), the computer address
// (TFormChangeAddress) and the Options window (TFormOptions).
#pragma once

#include "quorvel/ui/ClockProgramTab.h"
#include "quorvel/ui/CollectTab.h"
#include "quorvel/frame/ProgressDialogs.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/ui/StatusChecks.h"
#include "quorvel/frame/TimedMessage.h"

#include <wx/panel.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxButton;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxMenu;
class wxRadioButton;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

namespace quorvel {

class TQelIntervalPicker;

// "Data Collection Results".
class TFormDetails : public TQelForm {
public:
    TFormDetails(wxWindow* owner, TCollectResults& model);
    // Fills the list from the model and shows the window (not modal).
    void ShowResults();
    // Each column as wide as its caption and widest text (never narrower
    // than at first); the window widened for them within the work area.
    void FitColumns();
    void Finish();
    void FillList();
    wxListCtrl* lvTables = nullptr;
    wxStaticText* stNumValues = nullptr;
    wxStaticText* stCancelled = nullptr;  // "Collection aborted." after a cancel
    wxButton *OKButton = nullptr, *ViewButton = nullptr, *HelpButton = nullptr;

private:
    void SelectionChanged();
    TCollectResults& Model;
};

// The Collect Data page.
class TFormCollect : public wxPanel, private iCollectView {
public:
    TFormCollect(wxWindow* parent, TCollectAreaManager& manager, TDataCollector& collector);
    ~TFormCollect() override;
    TCollectTab& Logic() { return *FLogic; }
    TFormDetails* Details() { return FDetails; }

    // The user's answers and chosen files, replaced by tests.
    std::function<void(const std::string&)> MessageHook;
    std::function<bool(const std::string&)> ConfirmHook;
    std::function<std::optional<std::string>(const std::string& title, const std::string& file)> SaveFileHook;
    // Tests choose from the list's pop-up menu (the chosen item's id; default: the user's choice).
    std::function<int(wxMenu& menu)> PopupHook;
    enum : int { ID_ChangeFileName1 = 5700 };
    // The main window while a retry notice shows.
    std::function<void(bool)> EnableMainWindowHook;

    wxRadioButton *rbNewData = nullptr, *rbAllData = nullptr;
    wxButton *BtnChangeFile = nullptr, *BtnCollect = nullptr;
    wxListCtrl* lvTables = nullptr;
    wxStaticBox *gbFS1 = nullptr, *gbFS2 = nullptr;
    wxCheckBox *cbFS1 = nullptr, *cbFS2 = nullptr;
    wxTextCtrl *EditFS1 = nullptr, *EditFS2 = nullptr;
    wxButton *BtnBrowseFS1 = nullptr, *BtnBrowseFS2 = nullptr;
    // The activity line and the retry notice as shown.
    wxStaticText* ActivityText = nullptr;
    std::string RetryNoticeText;
    // The collection's activity window, whose Cancel ends the collection;
    // modal unless a test wants it otherwise.
    TActivityDialog ActivityDialog{this};
    bool ModalActivity = true;

private:
    void ShowMessage(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void ControlsChanged() override;
    void TableListChanged() override;
    void ShowActivity(const std::string& title, const std::string& action) override;
    void ActivityProgress(std::uint32_t stored, std::uint32_t expected, const std::string& units) override;
    void CloseActivity() override;
    void ShowRetryNotice(const std::string& text) override;
    void CloseRetryNotice() override;
    bool RetryNoticeShowing() const override { return FRetryShowing; }
    void EnableMainWindow(bool enabled) override;
    void ShowResults() override;
    void CloseResults() override;
    void TextsChanged() override;
    void ReadControls();
    void ChangeFileClick();
    void BrowseFS(int area);

    std::unique_ptr<TCollectTab> FLogic;
    TFormDetails* FDetails = nullptr;
    bool FRetryShowing = false;
    bool FActivityWanted = false;
    bool FFilling = false;
    // The logger whose column widths the list shows; the widths go back
    // to the page's model as the user sizes the columns.
    std::string FWidthsOf;
    void KeepColumnWidths();
};

// The "Clocks" and "Datalogger Program" groups of the Clock/Program page.
class TClockProgramPanel : public wxPanel, private iClockProgramView {
public:
    TClockProgramPanel(wxWindow* parent, TStationTools& tools);
    ~TClockProgramPanel() override;
    TClockProgramTab& Logic() { return *FLogic; }

    std::function<void(const std::string&)> MessageHook;
    std::function<bool(const std::string&)> ConfirmHook;
    std::function<std::optional<std::string>(const std::string& title, const std::string& file)> FileHook;
    // Disables and enables the main window around a retrieve (default: this panel only).
    std::function<void(bool)> EnableMainWindowHook;

    wxStaticText *StaticLgrTime = nullptr, *StaticPCTime = nullptr, *stProgram = nullptr;
    TQelIntervalPicker* IntPickClockOffset = nullptr;
    wxCheckBox* cbClockPaused = nullptr;
    wxButton *BtnSetClock = nullptr, *BtnSend = nullptr, *BtnAssociate = nullptr, *BtnRetrieve = nullptr;
    // A send's "Action in progress" window (Cancel stops the send); modal
    // unless ModalActivity is off (tests run the send on their own loop).
    TActivityDialog ActivityDialog{this};
    bool ModalActivity = true;
    // The retrieve's wait message (Cancel stops the retrieve).
    TTimedMessage RetrieveMessage;
    // Shows the program buttons for the logger type.
    void updateProgramButtons();

private:
    void ShowMessage(const std::string& text) override;
    void ShowErrorHelp(const std::string& text, std::uint32_t helpContext) override;
    bool Confirm(const std::string& text) override;
    void ClocksChanged() override;
    void ClockOffsetChanged() override;
    void ProgramChanged() override;
    std::optional<std::string> OpenProgramFile(const std::string& title, const std::string& fileName,
                                               const std::string& folder) override;
    std::optional<std::string> SaveProgramFile(const std::string& title, const std::string& fileName,
                                               const std::string& folder) override;
    void ShowActivity(const std::string& title, const std::string& action) override;
    void ActivityProgress(std::uint32_t done, std::uint32_t total, const std::string& units) override;
    void ActivityTexts(const std::string& title, const std::string& action, const std::string& progress) override;
    void CloseActivity() override;
    void ShowRetrieveMessage(const std::string& text) override;
    void CloseRetrieveMessage(std::int32_t code) override;
    void EnableMainWindow(bool enabled) override;

    std::unique_ptr<TClockProgramTab> FLogic;
    bool FActivityWanted = false;
    // The room below the program group's last button.
    wxSizerItem* FProgramEnd = nullptr;
};

// "Maximum Time On-Line".
class TFormMaxTime : public TQelForm {
public:
    TFormMaxTime(wxWindow* owner, TMaxTimeModel& model);
    wxTextCtrl* EditSeconds = nullptr;
    wxButton *BtnDisconnect = nullptr, *BtnReset = nullptr;

private:
    void Follow();
    TMaxTimeModel& Model;
};

// "Change Computer's Global Trellan Address".
class TFormChangeAddress : public TQelForm {
public:
    explicit TFormChangeAddress(wxWindow* owner);
    wxTextCtrl* addressEdit = nullptr;
    std::string GetNewAddress() const;
};

// "Options".
class TFormOptions : public TQelForm {
public:
    explicit TFormOptions(wxWindow* owner);
    void SetValues(const TAppOptions& o);
    TAppOptions Values() const;
    wxCheckBox *cbConnection = nullptr, *cbProgramSend = nullptr, *cbInterval = nullptr, *cbHints = nullptr;
    TQelIntervalPicker* ipStatus = nullptr;

private:
    void IntervalClicked();
};

}  // namespace quorvel
