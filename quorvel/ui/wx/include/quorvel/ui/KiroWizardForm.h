// The "Datalogger Setup" wizard window (TFormKiroWizard) and the component
// the main window owns (TKiroWizardDialog): a thin view over the wizard's
// logic of quorvel_wizard_core. Pages in a wxSimplebook, the repeaters in a
// wxGrid, the logger pictures drawn in code.
#pragma once

#include "quorvel/ui/CommFailedForm.h"
#include "quorvel/frame/ProgressDialogs.h"
#include "quorvel/frame/QelForms.h"
#include "quorvel/frame/QelInputControls.h"
#include "quorvel/ui/SetupWizard.h"
#include "quorvel/ui/WizardApply.h"
#include "quorvel/ui/WizardConnect.h"
#include "quorvel/ui/WizardSession.h"
#include "quorvel/ui/WizardSettings.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class wxBitmap;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxStaticBox;
class wxComboBox;
class wxDialog;
class wxStaticBitmap;
class wxListBox;
class wxPanel;
class wxRadioButton;
class wxRichTextCtrl;
class wxSimplebook;
class wxStaticText;
class wxTextCtrl;
class wxTimer;
class wxTimerEvent;
class wxVListBox;

class wxGrid;
class wxGridEvent;

namespace quorvel {

class TRichTextSummaryTarget;
class TFormTrellanFound;
class TQelOpenDialog;
class TFormRemoteFileDialog;
class TFormStationNameChange;
class TFileControlDialog;
class TKiroWizardPage;
class TWizardIntroPage;
class TWizardLoggerPage;
class TWizardConnTypePage;
class TWizardCompletePage;
class TWizardComPortPage;
class TWizardPhoneModemPage;
class TWizardTapiLinePage;
class TWizardTapiSettingsPage;
class TWizardQelPhonePage;
class TWizardIPPortPage;
class TWizardNX221Page;
class TWizardNX213Page;
class TWizardNX205Page;
class TWizardSettingsPage;
class TWizardSecurityPage;
class TWizardSummaryPage;
class TWizardEstablishPage;
class TWizardSucceededPage;
class TWizardFailedPage;
class TWizardClockPage;
class TWizardProgramPage;
class TWizardTablesPage;
class TWizardFSAreasPage;
class TWizardSchedulePage;
class TWizardRetriesPage;

// A logger picture of the list (index of getImageIndex), drawn in code; an
// index outside the table (-1) gives the plain grey picture.
wxBitmap LoggerPicture(int index);

class TFormKiroWizard : public TQelForm, private iWizardPages, private iWizardConnectHost, private iObserver {
public:
    TFormKiroWizard(wxWindow* owner, TServerConnection& connection, TQelNetworkMap& map,
                    TQelDeviceSettings& settings, TNetMapManipulator& manipulator);
    ~TFormKiroWizard() override;

    bool IncludeSchedColl = false;
    bool DirectConnectOnly = false;
    bool IncludeMaxTimeOnline = false;
    bool IncludeQuindle = false;
    bool AutoUpdateTableDefs = false;
    bool UseUpdateTableDefsDefault = false;
    bool IncludeInternalStationName = false;
    TOrvaneDeviceTypeSet UnSupportedLoggers;
    std::string ProgramFolder;

    std::function<void(const std::string& lgrName, TWizardCloseAction action)> OnWizardClose;
    TRenameQuery OnOkayToRenameStation;
    // The user's answers, replaced by tests (default: message boxes).
    std::function<void(const std::string&)> MessageHook;
    std::function<bool(const std::string&)> QuestionHook;
    // Tests answer the station-name warning (wxID_OK continues, wxID_CANCEL
    // keeps the old name) in place of the modal window.
    std::function<int(TFormStationNameChange& form)> StationNameChangeHook;
    // The file-control window opened from the station-name warning, if any.
    TFileControlDialog* FileControl() const { return FFileControl.get(); }
    // Replaces the communication-failure window (default: TCommFailedDialog).
    std::function<void(const std::string&)> CommFailedHook;
    // Runs the wizard's modal windows (the address chooser); tests answer
    // them here. Default: ShowModal.
    std::function<int(wxDialog& dialog)> ModalHook;
    // Answers the program file dialog (default: the dialog itself).
    std::function<bool(TQelOpenDialog& dialog)> OpenDialogHook;
    // Shows the server-computer file dialog of the data-file "..." buttons
    // and returns its result (default: modally); tests act on the window here.
    std::function<int(TFormRemoteFileDialog& window)> RemoteFileHook;
    // The progress window of a program send (page 19).
    TProgressDialog& SendProgress() { return FSendProgress; }
    TCommFailedDialog& CommFailedDialog() { return CommFailed; }

    void initializeWizard(TComPathTask task, const std::string& loggerName, const std::string& workDir,
                          const std::string& iniDir);
    void SetIntroWelcomeMsg(const std::string& text);
    // The introduction page's picture from a file; nothing happens when the
    // file does not exist or is no picture.
    void setIntroPicture(const std::string& fileName);
    bool active() const { return Session.Active; }
    // After the form is shown: the headings drawn for the current page.
    void FormShown() { RedrawHeadings(); }
    std::uint32_t ConnectTime() const { return Connect.ConnectTime(); }
    const std::string& StationName() const { return MapEdit.FStationName; }
    TWizardNavigator& Navigator() { return Nav; }
    int ActivePage() const { return Nav.ActivePage(); }
    TOvsDevType LgrType() const { return FLgrType; }
    void SetLgrType(TOvsDevType type);
    std::vector<std::string> HeadingTexts() const;
    bool FormEnabled() const { return FFormEnabled; }

    // Controls, named as the window names them.
    wxSimplebook* PageControl = nullptr;
    wxButton *BtnNext = nullptr, *BtnBack = nullptr, *BtnHelp = nullptr, *BtnFinish = nullptr, *BtnCancel = nullptr;
    // "Connection Time: " above the elapsed time, both shown only while the
    // wizard's link is up.
    wxStaticText* LabelConnectCaption = nullptr;
    wxStaticText* LabelConnectTime = nullptr;
    wxStaticText* LabelWelcome = nullptr;
    wxStaticBitmap* IntroImage = nullptr;  // hidden until a picture is given
    // Shown on the introduction page only while editing a logger's setup.
    wxStaticText* LabelEditMode = nullptr;
    wxVListBox* lbLgrType = nullptr;
    wxTextCtrl* EditStationName = nullptr;
    wxListBox* lbConnType = nullptr;
    wxStaticText* LabelConnExplain = nullptr;
    wxComboBox* cbComPort = nullptr;
    TQelIntervalPicker* PickComDelay = nullptr;  // whole seconds
    wxStaticText *LabelComPortText = nullptr, *LabelComDelayNote = nullptr, *LabelTapiText = nullptr;
    wxButton *BtnUSBDriver = nullptr, *BtnModemDB = nullptr;
    wxCheckBox* cbTapiDialing = nullptr;
    wxChoice* cbCountry = nullptr;
    wxTextCtrl *EditAreaCode = nullptr, *EditDialString = nullptr;
    TQelIntervalPicker *PickTapiExtraResp = nullptr, *PickModemExtraResp = nullptr;
    wxRadioButton *rbTapi = nullptr, *rbQelModem = nullptr;
    wxListBox* lbTapiLines = nullptr;
    wxTextCtrl* EditTapiPhone = nullptr;
    wxListBox* lbModems = nullptr;
    wxTextCtrl* EditModemPhone = nullptr;
    wxTextCtrl* EditIPAddress = nullptr;
    wxButton* BtnUDPSearch = nullptr;
    wxGrid* GridRF = nullptr;
    wxButton *BtnRFAdd = nullptr, *BtnRFDelete = nullptr;
    TQelNumberEdit *EditNX213Net = nullptr, *EditNX213Radio = nullptr, *EditNX205 = nullptr;
    wxChoice* cbBaudRate = nullptr;
    TQelNumberEdit* EditTrellanAddr = nullptr;
    TQelIntervalPicker* PickExtraResp = nullptr;
    TQelIntervalPicker* PickMaxTime = nullptr;  // seconds to hours
    TQelNumberEdit* EditSecurityCode = nullptr;
    wxTextCtrl* EditEncryptionKey = nullptr;
    wxRichTextCtrl* RichEditSummary = nullptr;
    wxRadioButton *rbTestYes = nullptr, *rbTestNo = nullptr, *rbRetryYes = nullptr, *rbRetryNo = nullptr;
    wxStaticText* LabelFailure = nullptr;
    wxButton* BtnQuindle = nullptr;
    wxStaticText* LabelQuindle = nullptr;
    TQelIntervalPicker* PickTimeOffset = nullptr;  // hours and minutes
    wxStaticText *LabelLgrTime = nullptr, *LabelSvrTime = nullptr, *LabelProgram = nullptr;
    wxButton *BtnCheckClock = nullptr, *BtnSetClock = nullptr;
    wxButton *BtnSendProgram = nullptr, *BtnAssociate = nullptr;
    wxStaticText *LabelSendText = nullptr, *LabelAssociateText = nullptr, *LabelSkip = nullptr;
    // The station name the logger reports (page 19).
    wxStaticText *LabelReportedName = nullptr, *LabelReportedNameHelp = nullptr;
    wxTextCtrl* EditReportedName = nullptr;
    wxButton* BtnReportedName = nullptr;
    const std::string& ReportedStationName() const { return Session.ReportedStationName(); }
    wxCheckBox* cbScheduleOn = nullptr;
    // Pages 20 to 23.
    wxStaticText* LabelTableDefsWarning = nullptr;
    wxCheckListBox* lbTables = nullptr;
    wxTextCtrl* EditTableFile = nullptr;
    wxButton* BtnTableFile = nullptr;  // "..."
    wxChoice* cbTableOption = nullptr;
    wxCheckBox* cbTableCollected = nullptr;
    wxButton* BtnGetTableDefs = nullptr;
    wxStaticBox* FSBoxes[2] = {nullptr, nullptr};
    wxTextCtrl* EditFSFile[2] = {nullptr, nullptr};
    wxButton* BtnFSFile[2] = {nullptr, nullptr};  // "..."
    wxChoice* cbFSOption[2] = {nullptr, nullptr};
    wxCheckBox* cbFSScheduled[2] = {nullptr, nullptr};
    TQelIntervalPicker *PickScheduleInterval = nullptr, *PickPrimaryInterval = nullptr, *PickSecondaryInterval = nullptr;
    TQelMomentPicker* PickScheduleBase = nullptr;
    TQelNumberEdit* EditPrimaryRetries = nullptr;
    wxCheckBox* cbSecondaryOn = nullptr;
    TWizardAreas& DataFileAreas() { return Areas; }
    std::vector<wxStaticText*> Headings;
    wxStaticBitmap* ArrowImage = nullptr;
    TFormTrellanFound* FormTrellanFound = nullptr;

    void BtnNextClick();
    void BtnBackClick();
    void BtnFinishClick();
    void BtnCancelClick();
    void HeadingClick(int tag);

private:
    friend class TKiroWizardPage;
    friend class TWizardIntroPage;
    friend class TWizardLoggerPage;
    friend class TWizardConnTypePage;
    friend class TWizardCompletePage;
    friend class TWizardComPortPage;
    friend class TWizardPhoneModemPage;
    friend class TWizardTapiLinePage;
    friend class TWizardTapiSettingsPage;
    friend class TWizardQelPhonePage;
    friend class TWizardIPPortPage;
    friend class TWizardNX221Page;
    friend class TWizardNX213Page;
    friend class TWizardNX205Page;
    friend class TWizardSettingsPage;
    friend class TWizardSecurityPage;
    friend class TWizardSummaryPage;
    friend class TWizardEstablishPage;
    friend class TWizardSucceededPage;
    friend class TWizardFailedPage;
    friend class TWizardClockPage;
    friend class TWizardProgramPage;
    friend class TWizardTablesPage;
    friend class TWizardFSAreasPage;
    friend class TWizardSchedulePage;
    friend class TWizardRetriesPage;
    // iWizardPages
    TWizardRoute Route() const override;
    bool ValidatePage(int page, bool loud) override;
    // The pages' inputs as the widgets show them, for CheckPage.
    TPageInputs PageInputs() const;
    void CommitPage(int page) override;
    bool ApplyConnection() override;
    bool Connected() const override { return Connect.Connected(); }
    bool TestAnswerYes(int page) const override;
    void StartCommTest() override { Connect.startConnect(TConnectTask::ctConnect); }
    void PageShown(int page) override;
    // The name field and pages 2 to 11 disabled while the logger's settings
    // allow no change of its connection (below 4000).
    void ApplyConnectionAccess();
    // iWizardConnectHost
    void EnableForm(bool enabled) override;
    void ConnectedChanged(bool connected) override;
    void ShowMessage(const std::string& text) override;
    void ShowCommFailed(const std::string& text, const std::string& station) override;
    // The logger could not compile the program: an error box with OK and
    // the help of the logger type's compile errors.
    void ShowCompileFailed(const std::string& text);
    void ShowAddressChooser(const std::vector<std::string>& addresses) override;
    void ShowFailurePage(const std::string& text) override;
    void ShowSucceededPage() override { Nav.showPage(wpSucceeded); }
    void CheckClock() override;
    void SetClock() override;
    void SendWaitingProgram() override;
    bool SendingProgram() const override { return Session.SendingProgram(); }
    void ReadStationName() override;
    void RefreshStationName() override;
    std::string ParentName() const override;
    std::uint32_t PathTrellanAddress() const override;
    bool LoggerSettingsExist() const override;
    std::uint32_t LoggerTrellanAddress() const override;
    void ApplyChosenAddress(std::uint32_t address) override;
    // iObserver
    void ObserverNotify(void* Sender, std::uint32_t code, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override;

    // The session's events shown on the pages.
    void WireSession();
    void BuildPages();
    // The bottom row: connection time and the five buttons.
    void BuildButtonRow(wxSizer* top);
    // The progress box's headings and the arrow beside the current one.
    void BuildProgressHeadings(wxWindow* progress);
    void BuildHeadings();
    void RedrawHeadings();
    TComType ChosenComType() const;
    void RequestDefaults();
    void SyncFromWidgets();
    void PushToWidgets();
    void FillComPath(TComPath& path);
    void LoadPagesFromPath(const TComPath& path);
    // A question with Yes and No; one that loses data (`destructive`) has No as its default.
    bool Ask(const std::string& question, bool destructive = false);
    void UpdateDefaultButton();
    int RunModal(wxDialog& dialog);
    void CloseWizard();
    void resetWizard();
    // The logger's type, name, settings and path into the pages for a
    // change of its setup; its object id in the map (0 for none).
    std::uint32_t LoadLoggerToChange(const std::string& loggerName, const TComPath& path);
    // The buttons that need the server's version or this computer.
    void EnableServerButtons();
    void OnClockTimer(wxTimerEvent& e);
    void SaveOnFinish();
    void DeviceOptionsChanged(std::uint32_t code, std::intptr_t tag);
    TDevSettings* LoggerSettings() const;
    // Settings 12, 55, 73 and 74 of the map's devices, for the duplicate questions.
    TSettingLookup SettingLookup() const;

    TServerConnection& FConnection;
    TQelNetworkMap& FMap;
    TQelDeviceSettings& FSettings;
    TNetMapManipulator& FManipulator;
    // The wizard's server clients and its own link; the window shows what
    // their events carry.
    TWizardSession Session{FConnection, *this};
    TWizardConnect& Connect = Session.Link();
    TTimedMessage& TimedMessage = Session.Message();
    TQelDeviceOptions& DeviceOptions = Session.DeviceOptions();
    // The session for the station and logger type the pages hold now.
    TWizardSession& SyncedSession();
    TWizardMapEdit MapEdit;
    TWizardNavigator Nav{*this};
    TWizardControls Controls;
    TRepeaterGrid Repeaters;
    TKiroWizardIni IniFileApp;
    TKiroSetupValues SetupValues;
    TQuindleLauncher Quindle;
    TCommFailedDialog CommFailed;
    TWizardAreas Areas;
    std::unique_ptr<TFileControlDialog> FFileControl;
    std::unique_ptr<TNetMapSummary> NMSummary;
    TOvsDevType FLgrType = TOvsDevType::ldiNull;
    std::string FWorkDir, FIniDir;
    TProgressDialog FSendProgress{this};
    bool FFormEnabled = true;  // false while applying or connecting
    wxTimer* TimerClock = nullptr;
    // The pages in page order (each registers itself), and those the
    // wizard asks for more than the steps every page has.
    std::vector<TKiroWizardPage*> FPages;
    TWizardIntroPage* FIntro = nullptr;
    TWizardLoggerPage* FLogger = nullptr;
    TWizardConnTypePage* FConnType = nullptr;
    TWizardComPortPage* FComPort = nullptr;
    TWizardPhoneModemPage* FPhoneModem = nullptr;
    TWizardTapiLinePage* FTapiLine = nullptr;
    TWizardTapiSettingsPage* FTapiSettings = nullptr;
    TWizardIPPortPage* FIPPort = nullptr;
    TWizardNX221Page* FNX221 = nullptr;
    TWizardSettingsPage* FSettingsPage = nullptr;
    TWizardSecurityPage* FSecurity = nullptr;
    TWizardSummaryPage* FSummary = nullptr;
    TWizardEstablishPage* FEstablish = nullptr;
    TWizardFailedPage* FFailed = nullptr;
    TWizardClockPage* FClock = nullptr;
    TWizardProgramPage* FProgram = nullptr;
    TWizardTablesPage* FTables = nullptr;
    TWizardFSAreasPage* FFSAreas = nullptr;
    TWizardSchedulePage* FSchedule = nullptr;
};

// The component the main window owns: runs the form for an add or a change,
// disables the main window while it shows and relays the close and the
// rename query.
class TKiroWizardDialog {
public:
    TKiroWizardDialog(wxWindow* owner, TServerConnection& connection, TQelNetworkMap& map,
                      TQelDeviceSettings& settings, TNetMapManipulator& manipulator);
    ~TKiroWizardDialog();

    TFormKiroWizard& Form() { return *FormKiroWizard; }
    std::function<void(void* Sender, const std::string& lgrName, TKiroCloseAction action)> OnWizardClose;
    TRenameQuery OnOkayToRenameStation;
    std::string IntroWelcomeMsg;
    // The introduction picture's file (see TFormKiroWizard::setIntroPicture).
    void SetIntroPicture(const std::string& fileName) { FormKiroWizard->setIntroPicture(fileName); }
    bool Showing() const { return FShowing; }
    std::uint32_t connectTime() const { return FormKiroWizard->ConnectTime(); }

    void Execute(TComPathTask task, const std::string& loggerName, const std::string& workDir,
                 const std::string& iniDir);
    // Hide and show the form again while a run is under way (with the
    // owner's minimize and restore); nothing between runs.
    void minimize();
    void restore();

private:
    wxWindow* FOwner;
    TFormKiroWizard* FormKiroWizard;
    bool FShowing = false;
};

}  // namespace quorvel
