// The main window's working pages and small duties bound to its logic,
// without widgets: the Clock/Program and Collect pages follow the current
// logger, the link state and the page shown; the link-time watch feeds the
// "Maximum Time On-Line" window; the station status checks run on connect,
// after a send and on the interval; the tools launcher with the edition's
// tool table; the Options, the computer's Trellan address and the options
// kept in the program ini file. The wx main window places the pages' views
// and gives this class their models.
#pragma once

#include "quorvel/ui/ClockProgramTab.h"
#include "quorvel/ui/CollectTab.h"
#include "quorvel/ui/MainWindowLogic.h"
#include "quorvel/ui/StatusChecks.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One tool of the Tools menu and toolbar.
struct TToolEntry {
    const char* command;      // "Pembrix", "Kestane" ... (menu item mi<command>, button Btn<command>)
    const char* menuCaption;  // "&Pembrix"
    const char* buttonCaption;
    const char* buttonHint;
    const char* programKey;   // registry program key; empty: not looked up
    const char* shownName;    // in the messages
    const char* clientName;   // IPC client name; empty: none
    int slot;                 // process slot of the launcher
    bool shown;               // visible in this edition
    bool hasButton;
};
// The tools in menu order (Monvara ..., Pembrix, Caldrix, Norvash, Kestane,
// Pellam, Vantor, TalBasic Editor, the program generator, Devorra, Rivelo,
// Trellan Graph).
const std::vector<TToolEntry>& ToolTable();
const TToolEntry* FindTool(const std::string& command);

class TMainWindowPages {
public:
    explicit TMainWindowPages(TMainWindowLogic& main);
    ~TMainWindowPages();
    TMainWindowPages(const TMainWindowPages&) = delete;
    TMainWindowPages& operator=(const TMainWindowPages&) = delete;

    // The pages' models, owned by their views (either may be absent).
    void Attach(TClockProgramTab* clock, TCollectTab* collect);

    TMainWindowLogic& Main;
    TClockProgramTab* Clock = nullptr;
    TCollectTab* Collect = nullptr;

    // ---- options (section "Options" of the program ini file) ----
    TAppOptions Options;
    // The hint display follows Options.Hints.
    std::function<void(bool show)> OnHintsChanged;
    // The Options window's OK: the values back, hints, the interval check.
    void OptionsAccepted(const TAppOptions& values);
    void SetClockPaused(bool paused);

    // ---- maximum time on-line ----
    TMaxTimeModel MaxTime;
    TLinkTimeWatch LinkWatch{MaxTime};

    // ---- station status checks ----
    TStatusChecks StatusChecks;
    // The station status window checks the current logger (bound by the
    // status window's owner; none: no check is made).
    std::function<void()> CheckStatus;
    std::function<void(bool on)> SetContinuousChecking;
    // The link windows that close with the link besides the maximum-time
    // window (file control, station status).
    std::function<void()> CloseOtherLinkWindows;

    // ---- the send window of a sibling program's request ----
    // While it sends, the line watch leaves the link alone; a send the
    // logger took is followed by a status check 5 s later.
    void DownloadDialogSendStart();
    void DownloadDialogSendFinished(bool succeeded);

    // ---- computer address ----
    // Asks for the address with the server's current one; none on Cancel.
    std::function<std::optional<std::string>(const std::string& current)> AskComputerAddress;
    // The Network menu's command: the range message until an accepted
    // address or Cancel; true when an address was set.
    bool ComputerAddressClick();

    // ---- tools ----
    TToolLauncher Launcher;
    // The executable path of each tool command (empty: not installed).
    std::vector<std::pair<std::string, std::string>> ToolPaths;
    std::string SplitPath;  // the separate split program (about box only)
    void ResolveToolPaths();
    std::string ToolPathOf(const std::string& command) const;
    // Folders of the installed tools for the about box, in its order.
    std::vector<std::string> AboutBoxPaths() const;
    // A tool command of the menu or toolbar ("Pembrix" ...).
    bool ToolClick(const std::string& command);
    // A registered client relaunched at start-up ("Split", "Kestane", ...).
    void RelaunchClient(const std::string& clientName);
    // The Calibration Wizard command: the wizard (registry program key
    // "Tembry") for the current logger over this program's server, brought
    // to the front when it runs or is registered ("Tembrix"); false when it
    // is not installed (the message was shown) or nothing was started.
    bool CalibrateClick();
    static std::string CalibrationWizardPath();
    // The Split command (the split-arrays window, modal).
    std::function<void()> ShowSplit;

    // The maker's web site (the product-feedback page lies under it).
    std::string FeedbackSite = "https://www.tarvell.example/";

    std::function<void(const std::string& text)> ShowMessage;

private:
    void StateChanged(TConnectionState previous, TConnectionState now);
    void LoggerChanged();
    void PageShown(int index);
    bool Connected();

    int FPage = 0;
};

}  // namespace quorvel
