// The "Datalogger Setup" wizard without widgets: the close actions and the
// logger pictures of its component, its two ini files, the 25 pages with
// the order Next and Previous follow, the progress headings and jumps of
// edit mode, the first page's name check, the connection-type list, the
// repeater grid, the key filters of its edits, the data-file areas and the
// clock and program pages' texts. The wx wizard is a thin view over these.
#pragma once

#include "quorvel/client/DeviceSupport.h"
#include "quorvel/netmap/NetMapManipulator.h"
#include "quorvel/frame/QelIniFile.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

class TDeviceRelationMap;
class TNetmapDeviceList;
class TUDPInfo;

// ---- component ------------------------------------------------------------------------

enum class TKiroCloseAction { caUnknown, caCancel, caFinishDisconnected, caFinishConnected, caInvalidSecurity };
enum class TWizardCloseAction { WCANone, WCAcancel, WCAfinishDisconnected, WCAfinishConnected, WCAInvalidSecurity };
// How the component reports the form's close action to its owner.
TKiroCloseAction KiroCloseActionOf(TWizardCloseAction action);
// Any task but an add runs as a change.
TComPathTask WizardTaskOf(TComPathTask task);

// Index of the logger picture of a device type; -1 when there is none.
int getImageIndex(TOvsDevType devType);
constexpr int kLoggerPictureCount = 18;

// ---- ini files ------------------------------------------------------------------------

// "<work folder>sys/inifiles/KiroWizard.ini" (a delimiter added after the
// work folder when missing).
std::string KiroWizardIniPath(const std::string& workDir);
// "<ini folder>KiroSetup_<id>.ini".
std::string KiroSetupIniPath(const std::string& iniDir, std::uint32_t objectId);

// The program-wide wizard ini file: the logger type chosen last.
class TKiroWizardIni {
public:
    void Open(const std::string& workDir);
    bool IsOpen() const { return FIni != nullptr; }
    TOvsDevType LoggerType() const;
    void SetLoggerType(TOvsDevType type);
    TMemIniFile* File() const { return FIni.get(); }

private:
    std::unique_ptr<TMemIniFile> FIni;
};

// The per-logger wizard values ("KiroSetup_<id>.ini"); only loggers that
// are in the map have the file.
struct TKiroSetupValues {
    std::string ProgName;
    bool warnDuplicateTrellan = true;
    bool warnDuplicateNX205 = true;
    bool warnDuplicateNX213 = true;
    bool warnDuplicateRFAddress = true;

    // Defaults when the logger is not in the map (objectId 0).
    void Read(const std::string& iniDir, std::uint32_t objectId);
    // Nothing is written for a logger that is not in the map.
    bool Write(const std::string& iniDir, std::uint32_t objectId) const;
};

// ---- pages ----------------------------------------------------------------------------

enum TWizardPageIndex : int {
    wpIntroduction = 0, wpSelectLogger = 1, wpConnectionType = 2, wpComPort = 3, wpPhoneModem = 4,
    wpTapiLine = 5, wpTapiSettings = 6, wpQelPhone = 7, wpIPPort = 8, wpNX221 = 9, wpNX213 = 10,
    wpNX205 = 11, wpSettings = 12, wpSecurity = 13, wpSummary = 14, wpEstablish = 15, wpSucceeded = 16,
    wpFailed = 17, wpClock = 18, wpProgram = 19, wpTables = 20, wpFSAreas = 21, wpSchedule = 22,
    wpRetries = 23, wpComplete = 24
};
constexpr int kWizardPageCount = 25;
constexpr int kNoPage = -1;

struct TWizardPageInfo {
    const char* Caption;
    const char* Heading;
    const char* HelpKey;
    const char* HelpCaption;
    int HelpContext;
};
const TWizardPageInfo& WizardPageInfo(int page);
// The help button's caption of a page (group "KiroWizardForm").
std::string WizardHelpCaption(int page);

// What decides the way through the pages.
struct TWizardRoute {
    bool DirectConnectOnly = false;
    bool IncludeSchedColl = false;
    // The type chosen on page 2 (a phone modem with the TAPI choice is
    // ctTAPI); ctUndefined when nothing is chosen.
    TComType ComType = TComType::ctUndefined;
    bool TableBased = false;
    bool ArrayBased = false;
    bool SecurityPageShown = false;  // security code or encryption key shows
    bool ScheduleEnabled = false;
};
// The page Next leads to from a page; kNoPage when none.
int nextPage(int page, const TWizardRoute& route);

// ---- progress headings ----------------------------------------------------------------

struct TWizardHeading {
    const char* Text;
    int Tag;  // first page of the section
    const char* Hint;
};
// The headings listed: "Data Files" and "Scheduled Collection" only with
// the scheduled collection.
std::vector<TWizardHeading> WizardHeadings(bool includeSchedColl);
// Top of heading i of n in a box of height h.
int HeadingTop(int index, int count, int boxHeight);
// The heading of the section the active page falls in; -1 when none.
int CurrentHeading(const std::vector<TWizardHeading>& headings, int activePage);
// Where clicking a heading jumps.
int HeadingJumpTarget(int tag, bool directConnectOnly, bool arrayBased);

// ---- navigation -----------------------------------------------------------------------

// What the page walk needs of the wizard.
class iWizardPages {
public:
    virtual ~iWizardPages() = default;
    virtual TWizardRoute Route() const = 0;
    // The page's check; loud shows its message (and asks its question).
    virtual bool ValidatePage(int page, bool loud) = 0;
    virtual void CommitPage(int page) = 0;
    // Writes the pages into the path and applies it; false when the
    // manipulator refused at once. Completion arrives later through
    // TWizardNavigator::ApplyCompleted.
    virtual bool ApplyConnection() = 0;
    virtual bool Connected() const = 0;
    // The "Yes" of the test question on page 15 or 17.
    virtual bool TestAnswerYes(int page) const = 0;
    virtual void StartCommTest() = 0;
    virtual void RefreshStationName() {}
    // The page-change steps: buttons, help, the page's own entry, headings.
    virtual void PageShown(int page) = 0;
};

struct TVisitedPage {
    std::string Caption;
    int Page = 0;
};

class TWizardNavigator {
public:
    explicit TWizardNavigator(iWizardPages& pages) : FPages(pages) {}

    static constexpr int FirstPage = 0;
    static constexpr int LastPage = 24;
    TComPathTask Task = TComPathTask::cpAdd;
    int JumpPage = 0;

    int ActivePage() const { return FActive; }
    const std::vector<TVisitedPage>& VisitedTabList() const { return FVisited; }
    void Clear() { FVisited.clear(); }
    void showPage(int page);
    void BtnNextClick();
    void BtnBackClick();
    void jumpForward(int target);
    void rebuildVisitedPath(int target);
    // A click on a heading of edit mode.
    void HeadingClick(int tag);
    // Finish's check: true when the wizard may finish (after an apply when
    // the active page is before the summary).
    bool FinishValidates();
    // The apply finished: land on JumpPage.
    void ApplyCompleted() { rebuildVisitedPath(JumpPage); }

    bool PreviousEnabled() const { return FActive > FirstPage; }
    bool NextEnabled() const { return FActive < LastPage; }
    bool FinishEnabled() const { return FActive > wpSecurity || Task == TComPathTask::cpChange; }

private:
    void push(int page);
    iWizardPages& FPages;
    std::vector<TVisitedPage> FVisited;
    int FActive = 0;
};

// ---- page 1: logger type and name -------------------------------------------------------

// The logger types listed: loggers the server supports, less the
// unsupported ones, by their short names (sorted by text).
struct TLoggerTypeItem {
    std::string Text;
    TOvsDevType Type;
};
std::vector<TLoggerTypeItem> LoggerTypeList(const TOvsDevTypeSet& supported, const TOrvaneDeviceTypeSet& unsupported);
// 10 to the power of the type's security-code digits, minus 1.
std::uint32_t SecurityCodeMaximum(TOvsDevType type);
// The wizard's caption: "KiroSetup Wizard - name ( type )".
std::string WizardCaption(TOvsDevType type, const std::string& name);
// Keys the name field discards.
bool NameKeyDiscarded(char32_t key);
// Keys the COM port box discards.
bool ComPortKeyDiscarded(char32_t key);
// Keys a phone number accepts.
bool PhoneKeyAccepted(char32_t key);

// The name check of page 1: none when the name may be used; else the
// message (empty when the rename query refused). The rename query runs when
// the name passed, the logger already has a name in the map and the new
// name differs from it.
using TRenameQuery = std::function<bool(const std::string& oldName, const std::string& newName)>;
std::optional<std::string> CheckStationName(const TNetmapDeviceList* map, const std::string& nameInMap,
                                            const std::string& newName, const TRenameQuery& renameQuery);

// ---- page 2: connection types -----------------------------------------------------------

// The connection-type texts offered for a logger type by the parents the
// relation map allows (group "NetMapManipulator").
std::vector<std::string> ConnectionTypeList(TOvsDevType loggerType, const TDeviceRelationMap* relations);
// The same from the allowed parent set.
std::vector<std::string> ConnectionTypeListFor(TOvsDevType loggerType, const TOvsDevTypeSet& parents);

// ---- page 3: COM port -----------------------------------------------------------------

// The page's group caption and explanation for a connection type.
struct TComPortTexts {
    std::string Heading, Text;
};
TComPortTexts ComPortPageTexts(TComType comType);

// ---- page 8: UDP search ----------------------------------------------------------------

// What a device the UDP search reports gives page 8 ("address:configuration
// port") and page 12 (discovery parameter 6, the packet-network address).
struct TUDPChoice {
    std::string Address;
    std::optional<std::uint16_t> TrellanAddress;
};
TUDPChoice UDPSearchChoice(const TUDPInfo& info);

// ---- page 9: repeater grid --------------------------------------------------------------

class TRepeaterGrid {
public:
    static constexpr int kMaxRepeaters = 12;
    TRepeaterGrid() { Reset(); }
    void Reset();
    int RowCount() const { return int(FAddresses.size()); }
    int CurrentRow() const { return FCurrent; }
    void SetCurrentRow(int row);
    const std::string& Address(int row) const { return FAddresses[std::size_t(row)]; }
    std::string Label(int row) const;
    // The message when the maximum is reached; empty when a row was added.
    std::string Add();
    void Delete();
    // Enter in a row: the next row becomes current; on the last row it acts
    // as Add (the maximum message, or empty).
    std::string EnterKey(int row);
    // A cell edit; returns the range message when the value was put to 255.
    std::string EditCell(int row, const std::string& text);
    void SetAddresses(const std::vector<std::string>& list);
    // The non-empty addresses in row order.
    std::vector<std::string> RepeaterList() const;
    // Check steps 1 and 3: the message, empty when they pass.
    std::string CheckFilled() const;
    std::string CheckUnique() const;
    // The address of the remote closest to the logger (the last row with one).
    std::optional<std::uint32_t> ClosestAddress() const;

private:
    std::vector<std::string> FAddresses;
    int FCurrent = 0;
};
bool RepeaterKeyAccepted(char32_t key);

// ---- pages 9 to 12: addresses other devices already use -------------------------------

// A device setting of the map's devices (12 switch id, 55 Trellan address,
// 73 and 74 the NX213 ids); none when the device has no settings.
using TSettingLookup = std::function<std::optional<std::uint32_t>(const std::string& device, std::uint32_t id)>;
// Page 9: the parent device of another logger whose switch id is the RF
// address; empty when none.
std::string RFAddressOwner(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                           const TSettingLookup& setting);
// Page 10: whether an NX213 remote other than the logger's own (the parent
// of its Trellan port for a packet-network logger) has both ids.
bool NX213AddressesUsed(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t network,
                        std::uint32_t radio, const TSettingLookup& setting);
// Page 11: whether an NX205 remote other than the logger's parent has the
// address as its switch id.
bool NX205AddressUsed(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                      const TSettingLookup& setting);
// Page 12: the first other packet-network logger with the Trellan address;
// empty when none.
std::string TrellanAddressOwner(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                                const TSettingLookup& setting);
// The duplicate question of a page: passes while the warning is off or
// nothing was found; a silent check fails, a loud one asks, and Yes passes
// and turns the warning off for this logger.
bool DuplicateQuestionPasses(bool& warn, bool found, bool loud, const std::function<bool()>& askYes);
// The questions' texts.
std::string RFUsedQuestion(std::uint32_t address, const std::string& owner);
std::string NX213UsedQuestion();
std::string NX205UsedQuestion();
std::string TrellanUsedQuestion(const std::string& owner);

// ---- pages 20, 21: data files -----------------------------------------------------------

struct TAreaInfo {
    std::string areaName;
    std::string displayName;
    std::string OutputFileName;
    bool scheduled = false;
    std::uint32_t OutputOption = 2;
    bool edited = false;
};
std::string AreaDisplayName(const std::string& areaName);

// One collect area as the device settings report it.
struct TReportedArea {
    std::string Name;
    std::int32_t Persistence = 0;
    std::string ExpandedDataFileOutputName;
    bool ScheduleEnabled = false;
    std::uint32_t DataFileOption = 1;
};

// The wizard's areas, sorted by name, duplicates ignored.
class TWizardAreas {
public:
    const std::vector<TAreaInfo>& Items() const { return FItems; }
    TAreaInfo* Find(const std::string& name);
    // Adds or refreshes the reported areas of persistence below 3; areas
    // the user edited in this run keep their values.
    void Load(const std::vector<TReportedArea>& reported);
    // Drops the areas that are no longer reported.
    void DropMissing(const std::vector<TReportedArea>& reported);
    void Clear() { FItems.clear(); }
    // The first area without a file name part; -1 when all have one.
    int FirstWithoutFileName() const;
    // The check of pages 20 and 21; loud gives the message.
    std::string Check(int* failedIndex = nullptr) const;

private:
    std::vector<TAreaInfo> FItems;
};

// The area 2 box is hidden for LX101, LX115 and LX110.
bool ShowsFinalStorage2(TOvsDevType type);

// ---- page 17: the troubleshooting program --------------------------------------------------

// "Run Quindle": "Quindle.exe" is looked up in the program folder only (never
// the current folder) and started without a shell, in a process group of
// its own; never twice while it runs.
class TQuindleLauncher {
public:
    static constexpr const char* kFileName = "Quindle.exe";
    std::string ProgramFolder;
    // Empty when started or still running; else "Quindle.exe not found.".
    std::string Run();
    int Pid() const { return FPid; }

private:
    int FPid = 0;
};

// ---- pages 18, 19: clock and program ----------------------------------------------------

// Setting 20 of a picker offset in milliseconds.
std::int32_t TimeZoneSettingOf(std::int64_t offsetMs);
// The clock page's "Time Zone Offset": hours (with their long caption) and
// minutes, from -23 to +23 hours, without wrap-around; its interval is the
// offset in milliseconds that setting 20 holds.
inline constexpr std::int64_t kClockOffsetLimitMs = 23LL * 3600000;
class TIntervalPickerModel;
void SetupClockOffsetPicker(TIntervalPickerModel& picker);
// The pickers of whole seconds (the COM delay and the extra response times
// of pages 3, 6, 7 and 12): seconds only, with their long caption, 0 to 59.
inline constexpr std::int64_t kSecondsPickerLimitMs = 59000;
void SetupSecondsPicker(TIntervalPickerModel& picker);
// "Max Time On-Line" of page 12: seconds to hours, at most 23:59:59, the
// minutes selected.
inline constexpr std::int64_t kMaxTimeOnlineLimitMs = 86399000;
void SetupMaxTimeOnlinePicker(TIntervalPickerModel& picker);
// The collection and retry intervals of pages 22 and 23: milliseconds to
// days, at most 4294967295 ms (the setting's 32 bits).
inline constexpr std::int64_t kCollectionIntervalLimitMs = 4294967295LL;
void SetupCollectionIntervalPicker(TIntervalPickerModel& picker);
// Outcomes of a clock check or set and of a program send that end the
// wizard's link: 3 (communication failed) and 6 (communication disabled).
inline bool OutcomeEndsLink(std::uint32_t outcome) { return outcome == 3 || outcome == 6; }
// The text of a clock check or set outcome (3 to 6); empty for others.
std::string ClockOutcomeText(std::uint32_t outcome, const std::string& station);
// The station name from the values of "Status"."StationName": joined up to
// the first NUL value.
std::string ReportedStationNameOf(const std::vector<std::string>& values);
// The current program shown: "cpu:" removed in any case; "No Program" or
// "Unknown" when empty.
std::string WizardProgramText(const std::string& program, TOvsDevType type);
// The question before a send.
std::string SendWarningText(const std::string& fileName, TOvsDevType type);
// The message of a refused send and of a finished send; for code 2 the
// compile failure text.
// Help context of the wizard's compile-failure box.
int WizardCompileHelpContext(TOvsDevType type);
std::string WizardSendFailedText(std::uint32_t code);
std::string WizardFileSentText(std::uint32_t code, const std::string& station, const std::string& compileResults);
// The send progress window's line for a sending update: "The datalogger is
// compiling the program." when sent equals total and is 1 or 2 (the logger's
// own states after the bytes), else empty (the window's "sent of total").
std::string WizardSendProgressText(std::int32_t sent, std::int32_t total);

// ---- page checks ------------------------------------------------------------------------

// The pages' inputs as the window shows them, for their checks.
struct TPageInputs {
    // Page 1.
    TOvsDevType LoggerType = TOvsDevType::ldiNull;
    std::string StationName;  // the name field
    std::string NameInMap;    // the logger's name in the map; empty while adding
    const TNetmapDeviceList* Map = nullptr;
    TRenameQuery RenameQuery;
    // Pages 2 to 8.
    bool DirectConnectOnly = false;
    bool ConnTypeSelected = false;
    std::string ComPort;
    bool TapiChosen = false, ListModemChosen = false;
    bool TapiLineSelected = false;
    std::string TapiPhone;
    bool ModemSelected = false;
    std::string ModemPhone;
    std::string IPAddress;
    // Pages 9 to 11; the address fields' texts.
    const TRepeaterGrid* Repeaters = nullptr;
    std::string NX213Network, NX213Radio, NX205Address;
    // Pages 12 and 13: which fields show, and their texts.
    bool AddressShown = false, SecurityCodeShown = false;
    std::string TrellanAddress, SecurityCode;
    // The settings of the map's devices, for the duplicate questions.
    TSettingLookup Setting;
    // Page 14: the path was applied in this run and the logger is in the map.
    bool StationApplied = false, InMap = false;
    // Pages 20 and 21.
    const TWizardAreas* Areas = nullptr;
};

// The duplicate-address question a check asks: the warning of the logger's
// wizard ini file that Yes turns off.
enum class TDuplicateWarning { None, RFAddress, NX213, NX205, Trellan };
bool& WarningFlag(TKiroSetupValues& values, TDuplicateWarning warning);

// What a page's check answers: it passes; or a message keeps the user on
// the page (an empty one fails without a word: the rename query refused);
// or a question, whose Yes turns its warning off before the page is
// checked again.
struct TPageCheck {
    enum class TKind { Passes, Message, Question };
    TKind Kind = TKind::Passes;
    std::string Text;
    TDuplicateWarning Warning = TDuplicateWarning::None;
    // Pages 20 and 21: the first area without a file name; -1 when none.
    int FailedArea = -1;
    bool Passes() const { return Kind == TKind::Passes; }
};
// The check of a page; pages without one pass.
TPageCheck CheckPage(int page, const TPageInputs& inputs, const TKiroSetupValues& warnings);
// The check as Next, Finish and the jumps run it: a silent check only
// answers; a loud one shows its message or asks its question, and Yes turns
// the warning off and checks again.
bool RunPageCheck(int page, bool loud, const TPageInputs& inputs, TKiroSetupValues& warnings,
                  const std::function<bool(const std::string& question)>& askYes,
                  const std::function<void(const std::string& message)>& show);

}  // namespace quorvel
