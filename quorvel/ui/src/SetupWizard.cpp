#include "quorvel/ui/SetupWizard.h"

#include "WizardTexts.h"
#include "quorvel/client/CaseBlindText.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/QelUDP.h"
#include "quorvel/frame/IntervalHolder.h"
#include "quorvel/ui/LoggerList.h"
#include "quorvel/ui/WizardCodes.h"
#include "quorvel/ui/WizardSettings.h"

#include "qel/platform/desktop.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace quorvel {

namespace setupwizard_texts {

int TypeCode(TOvsDevType t) { return TOrvaneDevice::DevTypeToInt(t); }

// A repeater address of up to 9 digits; none for anything else.
std::optional<std::uint32_t> RepeaterNumber(const std::string& text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + std::uint32_t(c - '0');
    }
    return v;
}

std::string LowerAscii(std::string_view s) { return quorvel::text::lower_ascii(s); }

}  // namespace setupwizard_texts

using wizardtext::Kw;
using setupwizard_texts::TypeCode;

// ---- component ------------------------------------------------------------------------

TKiroCloseAction KiroCloseActionOf(TWizardCloseAction action) {
    switch (action) {
    case TWizardCloseAction::WCAfinishDisconnected: return TKiroCloseAction::caFinishDisconnected;
    case TWizardCloseAction::WCAfinishConnected: return TKiroCloseAction::caFinishConnected;
    case TWizardCloseAction::WCAInvalidSecurity: return TKiroCloseAction::caInvalidSecurity;
    case TWizardCloseAction::WCANone:
    case TWizardCloseAction::WCAcancel: break;
    }
    return TKiroCloseAction::caCancel;
}

TComPathTask WizardTaskOf(TComPathTask task) {
    return task == TComPathTask::cpAdd ? TComPathTask::cpAdd : TComPathTask::cpChange;
}

int getImageIndex(TOvsDevType devType) {
    switch (TypeCode(devType)) {
    case 1: case 6: return 0;
    case 4: case 22: case 33: case 40: return 1;
    case 5: case 18: case 19: case 32: case 41: return 2;
    case 3: return 3;
    case 2: return 4;
    case 20: case 21: case 34: case 42: return 5;
    case 8: return 6;
    case 7: case 53: return 7;
    case 43: return 8;
    case 44: return 9;
    case 52: return 10;
    case 54: return 11;
    case 57: case 58: return 12;
    case 63: return 13;
    case 60: return 14;
    case 64: return 15;
    case 66: return 16;
    case 67: return 17;
    default: return -1;
    }
}

// ---- ini files ------------------------------------------------------------------------

std::string KiroWizardIniPath(const std::string& workDir) {
    std::string dir = workDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "sys/inifiles/KiroWizard.ini";
}

std::string KiroSetupIniPath(const std::string& iniDir, std::uint32_t objectId) {
    std::string dir = iniDir;
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + "KiroSetup_" + std::to_string(objectId) + ".ini";
}

void TKiroWizardIni::Open(const std::string& workDir) {
    if (!FIni) FIni = std::make_unique<TMemIniFile>(KiroWizardIniPath(workDir));
}

TOvsDevType TKiroWizardIni::LoggerType() const {
    if (!FIni) return TOvsDevType::ldiNull;
    const std::int32_t code = FIni->ReadInteger("Wizard", "dataloggerType", 0);
    return code >= 0 && code < DevTypeCount ? TOrvaneDevice::IntToDevType(code) : TOvsDevType::ldiNull;
}

void TKiroWizardIni::SetLoggerType(TOvsDevType type) {
    if (!FIni) return;
    FIni->WriteInteger("Wizard", "dataloggerType", TypeCode(type));
    FIni->UpdateFile();
}

void TKiroSetupValues::Read(const std::string& iniDir, std::uint32_t objectId) {
    *this = TKiroSetupValues();
    if (objectId == 0) return;
    const TMemIniFile ini(KiroSetupIniPath(iniDir, objectId));
    ProgName = ini.ReadString("Main", "ProgName", "");
    warnDuplicateTrellan = ini.ReadBool("KiroWizard", "WarnDuplicateTrellan", true);
    warnDuplicateNX205 = ini.ReadBool("KiroWizard", "WarnDuplicateNX205", true);
    warnDuplicateNX213 = ini.ReadBool("KiroWizard", "WarnDuplicateNX213", true);
    warnDuplicateRFAddress = ini.ReadBool("KiroWizard", "WarnDuplicateRFAddress", true);
}

bool TKiroSetupValues::Write(const std::string& iniDir, std::uint32_t objectId) const {
    if (objectId == 0) return false;
    TMemIniFile ini(KiroSetupIniPath(iniDir, objectId));
    ini.WriteString("Main", "ProgName", ProgName);
    ini.WriteBool("KiroWizard", "WarnDuplicateTrellan", warnDuplicateTrellan);
    ini.WriteBool("KiroWizard", "WarnDuplicateNX205", warnDuplicateNX205);
    ini.WriteBool("KiroWizard", "WarnDuplicateNX213", warnDuplicateNX213);
    ini.WriteBool("KiroWizard", "WarnDuplicateRFAddress", warnDuplicateRFAddress);
    return ini.UpdateFile();
}

// ---- pages ----------------------------------------------------------------------------

namespace {

constexpr TWizardPageInfo kSetupWizardPages[kWizardPageCount] = {
    {"Introduction", "Introduction", "HT_Intro", "Wizard &Help", 2001},
    {"Select Datalogger", "Communication Setup", "HT_LgrType", "Datalogger &Help", 2002},
    {"Connection Type", "Communication Setup", "HT_ConnectionType", "Connection &Help", 2003},
    {"Comport", "Communication Setup", "HT_ComPort", "COM Port &Help", 2004},
    {"Phone Modem", "Communication Setup", "HT_ModemType", "Modem Type &Help", 2010},
    {"Tapi Line", "Communication Setup", "HT_TapiLine", "TAPI &Help", 2018},
    {"TAPI Settings", "Communication Setup", "HT_TapiSettings", "TAPI &Help", 2019},
    {"Qel Phone Settings", "Communication Setup", "HT_QelModem", "QEL Modem &Help", 2011},
    {"IP Port", "Communication Setup", "HT_IPPort", "IP Port &Help", 2014},
    {"NX221", "Communication Setup", "HT_NX221", "RF &Help", 2016},
    {"NX213", "Communication Setup", "HT_NX213", "NX219 &Help", 2017},
    {"NX205", "Communication Setup", "HT_NX205", "NX205 &Help", 2015},
    {"Datalogger Settings", "Datalogger Settings", "HT_DataloggerSettings", "Settings &Help", 2005},
    {"Datalogger Security Settings", "Datalogger Settings", "HT_DataloggerSecuritySettings",
     "Security Settings &Help", 2023},
    {"Summary", "Setup Summary", "HT_Summary", "Summary &Help", 2006},
    {"Establish Connection", "Communication Test", "HT_Connect", "Connect &Help", 2007},
    {"Comm Test Succeed", "Communication Test", "HT_ConnectSucceeded", "Connect &Help", 2007},
    {"Connection Failed", "Communication Test", "HT_ConnectFailed", "Connect &Help", 2007},
    {"Clock", "Datalogger Clock", "HT_Clock", "Clock &Help", 2008},
    {"Program", "Send Program", "HT_Program", "Program &Help", 2009},
    {"Data Tables", "Data Files", "HT_Tables", "Collection &Help", 2021},
    {"Final Storage Areas", "Data Files", "HT_FSAreas", "Collection &Help", 2021},
    {"Scheduled Collection", "Scheduled Collection", "HT_Schedule", "Schedule &Help", 2022},
    {"Retries", "Scheduled Collection", "HT_Retries", "Retry &Help", 2020},
    {"Wizard Complete", "Wizard Complete", "HT_Complete", "Wizard &Help", 2001},
};

constexpr TWizardHeading kSetupWizardHeadings[] = {
    {"Introduction", 0, "Go To Wizard Introduction"},
    {"Communication Setup", 1, "Change Communication Setup"},
    {"Datalogger Settings", 12, "Change Datalogger Settings"},
    {"Setup Summary", 14, "Go To Datalogger Summary"},
    {"Communication Test", 15, "Test Communication"},
    {"Datalogger Clock", 18, "Check/Set Clock"},
    {"Send Program", 19, "Send/Associate Program"},
    {"Data Files", 20, "Change Data Files Written"},
    {"Scheduled Collection", 22, "Change Scheduled Collection Settings"},
    {"Wizard Complete", 24, "Go To Wizard Complete"},
};

}  // namespace

const TWizardPageInfo& WizardPageInfo(int page) {
    return kSetupWizardPages[std::clamp(page, 0, kWizardPageCount - 1)];
}

std::string WizardHelpCaption(int page) {
    const TWizardPageInfo& info = WizardPageInfo(page);
    return Kw(info.HelpKey, info.HelpCaption);
}

int nextPage(int page, const TWizardRoute& route) {
    const TComType kind = route.DirectConnectOnly ? TComType::ctDirect : route.ComType;
    switch (page) {
    case wpIntroduction: return wpSelectLogger;
    case wpSelectLogger: return route.DirectConnectOnly ? wpComPort : wpConnectionType;
    case wpConnectionType:
        switch (kind) {
        case TComType::ctDirect:
        case TComType::ctNX221:
        case TComType::ctNX213:
        case TComType::ctNx205: return wpComPort;
        case TComType::ctIP: return wpIPPort;
        case TComType::ctPhoneModem:
        case TComType::ctTAPI: return wpPhoneModem;
        default: return kNoPage;
        }
    case wpComPort:
        switch (kind) {
        case TComType::ctDirect: return wpSettings;
        case TComType::ctNX221: return wpNX221;
        case TComType::ctNX213: return wpNX213;
        case TComType::ctPhoneModem: return wpQelPhone;
        case TComType::ctNx205: return wpNX205;
        default: return kNoPage;
        }
    case wpPhoneModem: return kind == TComType::ctTAPI ? wpTapiLine : wpComPort;
    case wpTapiLine: return wpTapiSettings;
    case wpTapiSettings:
    case wpQelPhone:
    case wpIPPort:
    case wpNX221:
    case wpNX213:
    case wpNX205: return wpSettings;
    case wpSettings: return route.SecurityPageShown ? wpSecurity : wpSummary;
    case wpSecurity: return wpSummary;
    case wpSummary: return wpEstablish;
    case wpEstablish:
    case wpSucceeded:
    case wpFailed: return wpClock;
    case wpClock: return wpProgram;
    case wpProgram:
        if (!route.IncludeSchedColl) return wpComplete;
        return route.TableBased ? wpTables : wpFSAreas;
    case wpTables:
    case wpFSAreas: return wpSchedule;
    case wpSchedule: return route.ScheduleEnabled ? wpRetries : wpComplete;
    case wpRetries: return wpComplete;
    default: return kNoPage;
    }
}

// ---- progress headings ----------------------------------------------------------------

std::vector<TWizardHeading> WizardHeadings(bool includeSchedColl) {
    std::vector<TWizardHeading> list;
    for (const TWizardHeading& h : kSetupWizardHeadings)
        if (includeSchedColl || (h.Tag != wpTables && h.Tag != wpSchedule)) list.push_back(h);
    return list;
}

int HeadingTop(int index, int count, int boxHeight) {
    const int step = count > 0 ? boxHeight / (count + 1) : 0;
    return (index + 1) * step;
}

int CurrentHeading(const std::vector<TWizardHeading>& headings, int activePage) {
    for (std::size_t i = 0; i < headings.size(); ++i) {
        if (headings[i].Tag == activePage) return int(i);
        const bool lastOne = i + 1 == headings.size();
        if (headings[i].Tag < activePage && (lastOne || headings[i + 1].Tag > activePage)) return int(i);
    }
    return -1;
}

int HeadingJumpTarget(int tag, bool directConnectOnly, bool arrayBased) {
    if (tag == wpSelectLogger) return directConnectOnly ? wpComPort : wpConnectionType;
    if (tag == wpTables && arrayBased) return wpFSAreas;
    return tag;
}

// ---- navigation -----------------------------------------------------------------------

void TWizardNavigator::push(int page) {
    FVisited.push_back({WizardPageInfo(page).Caption, page});
}

void TWizardNavigator::showPage(int page) {
    if (FVisited.empty() || FVisited.back().Page != page) push(page);
    FActive = page;
    FPages.PageShown(page);
}

void TWizardNavigator::BtnNextClick() {
    const int from = FActive;
    const int next = nextPage(from, FPages.Route());
    if (!FPages.ValidatePage(from, true)) return;
    FPages.CommitPage(from);
    switch (from) {
    case wpSettings:
        JumpPage = wpSettings;
        if (!FPages.ApplyConnection()) return;
        JumpPage = FPages.Route().SecurityPageShown ? wpSecurity : wpSummary;
        break;
    case wpSecurity:
        JumpPage = wpSecurity;
        if (!FPages.ApplyConnection()) return;
        JumpPage = wpSummary;
        break;
    case wpEstablish:
        if (!FPages.Connected()) {
            if (FPages.TestAnswerYes(wpEstablish)) {
                FPages.StartCommTest();
                return;
            }
            FPages.RefreshStationName();
        }
        break;
    case wpFailed:
        if (FPages.TestAnswerYes(wpFailed)) {
            FPages.StartCommTest();
            return;
        }
        break;
    default: break;
    }
    if (next != kNoPage) showPage(next);
}

void TWizardNavigator::BtnBackClick() {
    if (FVisited.size() < 2) return;
    const int left = FVisited.back().Page;
    FVisited.pop_back();
    if (FVisited.size() > 1 && (left == wpFailed || FVisited.back().Page == wpFailed)) FVisited.pop_back();
    FActive = FVisited.back().Page;
    FPages.PageShown(FActive);
}

void TWizardNavigator::jumpForward(int target) {
    if (!FPages.ValidatePage(FActive, true)) return;
    FPages.CommitPage(FActive);
    int b = FActive;
    for (;;) {
        b = nextPage(b, FPages.Route());
        if (b == kNoPage) return;
        if (b == wpSummary) {
            JumpPage = target;
            FPages.ApplyConnection();
            return;
        }
        if (b >= target) break;
        push(b);
        if (FPages.ValidatePage(b, false)) continue;
        showPage(b);
        if (!FPages.ValidatePage(b, true)) return;
    }
    showPage(b);
}

void TWizardNavigator::rebuildVisitedPath(int target) {
    FVisited.clear();
    const TWizardRoute route = FPages.Route();
    for (int b = FirstPage; b != kNoPage && b < target; b = nextPage(b, route)) push(b);
    showPage(target);
}

void TWizardNavigator::HeadingClick(int tag) {
    const TWizardRoute route = FPages.Route();
    const int target = HeadingJumpTarget(tag, route.DirectConnectOnly, route.ArrayBased);
    if (target > FActive)
        jumpForward(target);
    else
        rebuildVisitedPath(target);
}

bool TWizardNavigator::FinishValidates() {
    if (FActive > wpSecurity) return FPages.ValidatePage(FActive, true);
    // On the security page its own check comes first: a code it refuses
    // stops the Finish there rather than being applied after its message.
    if (FActive == wpSecurity && !FPages.ValidatePage(wpSecurity, true)) return false;
    if (FActive < wpSettings) {
        jumpForward(wpSettings);
        if (FActive != wpSettings) return false;
    }
    return FPages.ValidatePage(wpSettings, true);
}

// ---- page 1 ---------------------------------------------------------------------------

std::vector<TLoggerTypeItem> LoggerTypeList(const TOvsDevTypeSet& supported, const TOrvaneDeviceTypeSet& unsupported) {
    std::vector<TLoggerTypeItem> items;
    for (int code = 0; code < DevTypeCount; ++code) {
        const TOvsDevType type = TOrvaneDevice::IntToDevType(code);
        if (!TOrvaneDevice::IsALogger(type) || !supported.test(std::size_t(code)) || unsupported.test(std::size_t(code)))
            continue;
        items.push_back({TOrvaneDevice::GetDeviceTypeName(type), type});
    }
    std::stable_sort(items.begin(), items.end(), [](const TLoggerTypeItem& a, const TLoggerTypeItem& b) {
        return quorvel::text::less(a.Text, b.Text);
    });
    return items;
}

std::uint32_t SecurityCodeMaximum(TOvsDevType type) {
    std::uint32_t max = 1;
    for (int i = TOrvaneDevice::getSecurityCodeDigitCount(type); i > 0; --i) max *= 10;
    return max - 1;
}

std::string WizardCaption(TOvsDevType type, const std::string& name) {
    const std::string title = Kw("STR_KiroSetupWizard", "KiroSetup Wizard");
    if (type == TOvsDevType::ldiNull) return title;
    return title + " - " + name + " ( " + TOrvaneDevice::GetDeviceTypeName(type) + " )";
}

bool NameKeyDiscarded(char32_t key) {
    return std::u32string_view(U"\"*./:<>?\\^|").find(key) != std::u32string_view::npos;
}

bool ComPortKeyDiscarded(char32_t key) {
    return std::u32string_view(U"!\"#$%&()*+,./:<=>?@\\^`{}|~").find(key) != std::u32string_view::npos;
}

bool PhoneKeyAccepted(char32_t key) {
    if (key >= '0' && key <= '9') return true;
    if (std::u32string_view(U" #*,-Pp").find(key) != std::u32string_view::npos) return true;
    // Backspace, Enter, Escape and Ctrl+C, Ctrl+V, Ctrl+X.
    return key == 8 || key == 13 || key == 27 || key == 3 || key == 22 || key == 24;
}

std::optional<std::string> CheckStationName(const TNetmapDeviceList* map, const std::string& nameInMap,
                                            const std::string& newName, const TRenameQuery& renameQuery) {
    const std::uint32_t result = canRenameDevice(map, nameInMap, newName);
    if (result != 0 && result != 5) return RenameResultText(result);
    if (!nameInMap.empty() && newName != nameInMap && renameQuery && !renameQuery(nameInMap, newName))
        return std::string();
    return std::nullopt;
}

// ---- page 2 ---------------------------------------------------------------------------

std::vector<std::string> ConnectionTypeListFor(TOvsDevType loggerType, const TOvsDevTypeSet& parents) {
    const TNetMapSummary names(nullptr);
    std::vector<std::string> list;
    auto allowed = [&](TWizardDeviceCode code) { return parents.test(std::size_t(code)); };
    if (allowed(wdComPort)) list.push_back(names.ComTypeToStr(TComType::ctDirect));
    if (IsPreprogrammed(loggerType)) return list;
    if (allowed(wdPhoneModemRemote) || allowed(wdTapiRemote))
        list.push_back(names.ComTypeToStr(TComType::ctPhoneModem));
    if (allowed(wdIPPort)) list.push_back(names.ComTypeToStr(TComType::ctIP));
    if (allowed(wdNX221Remote) && !IsLX105(loggerType)) list.push_back(names.ComTypeToStr(TComType::ctNX221));
    if (allowed(wdNX213Remote)) list.push_back(names.ComTypeToStr(TComType::ctNX213));
    if (allowed(wdNX205Remote) && !IsLX105(loggerType)) list.push_back(names.ComTypeToStr(TComType::ctNx205));
    return list;
}

std::vector<std::string> ConnectionTypeList(TOvsDevType loggerType, const TDeviceRelationMap* relations) {
    if (!relations || loggerType == TOvsDevType::ldiNull) return {};
    TOvsDevTypeSet parents;
    if (TOrvaneDevice::IsTrellanLogger(loggerType))
        parents = relations->GetParentDeviceList(WizardDevice(wdTrellanPort)) |
                  relations->GetParentDeviceList(WizardDevice(wdHighSpeedTrellanPort));
    else
        parents = relations->GetParentDeviceList(loggerType);
    return ConnectionTypeListFor(loggerType, parents);
}

// ---- page 9 ---------------------------------------------------------------------------

void TRepeaterGrid::Reset() {
    FAddresses.assign(1, std::string());
    FCurrent = 0;
}

void TRepeaterGrid::SetCurrentRow(int row) {
    FCurrent = std::clamp(row, 0, RowCount() - 1);
}

std::string TRepeaterGrid::Label(int row) const {
    return Kw("STR_RFRemote", "RF Remote ") + std::to_string(row + 1);
}

std::string TRepeaterGrid::Add() {
    if (RowCount() >= kMaxRepeaters) return Kw("STR_MaxRepeaters", "A maximum of 12 RF repeaters are allowed");
    FAddresses.emplace_back();
    FCurrent = RowCount() - 1;
    return {};
}

void TRepeaterGrid::Delete() {
    for (int i = FCurrent; i + 1 < RowCount(); ++i) FAddresses[std::size_t(i)] = FAddresses[std::size_t(i) + 1];
    FAddresses.back().clear();
    if (RowCount() > 1) FAddresses.pop_back();
    SetCurrentRow(FCurrent);
}

std::string TRepeaterGrid::EnterKey(int row) {
    if (row >= RowCount() - 1) return Add();
    SetCurrentRow(row + 1);
    return {};
}

std::string TRepeaterGrid::EditCell(int row, const std::string& text) {
    if (row < 0 || row >= RowCount()) return {};
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    const std::size_t significant = first == std::string::npos ? 0 : digits.size() - first;
    if (significant > 3 || (significant > 0 && std::stoi(digits.substr(first)) >= 256)) {
        FAddresses[std::size_t(row)] = "255";
        return Kw("STR_RFAddrRange", "RF Addresses must be between 0 and 255.");
    }
    FAddresses[std::size_t(row)] = digits;
    return {};
}

void TRepeaterGrid::SetAddresses(const std::vector<std::string>& list) {
    FAddresses = list;
    if (FAddresses.size() > std::size_t(kMaxRepeaters)) FAddresses.resize(kMaxRepeaters);
    if (FAddresses.empty()) FAddresses.emplace_back();
    FCurrent = 0;
}

std::vector<std::string> TRepeaterGrid::RepeaterList() const {
    std::vector<std::string> list;
    for (const std::string& a : FAddresses)
        if (!a.empty()) list.push_back(a);
    return list;
}

std::string TRepeaterGrid::CheckFilled() const {
    for (int i = 0; i < RowCount(); ++i) {
        if (RowCount() >= 2 && i == RowCount() - 1) break;
        if (FAddresses[std::size_t(i)].empty())
            return pagetext::Arg(Kw("STR_EnterRFAddr", "Enter An RF address for %s."), Label(i));
    }
    return {};
}

std::string TRepeaterGrid::CheckUnique() const {
    std::set<std::uint32_t> seen;
    for (const std::string& a : FAddresses) {
        if (a.empty()) continue;
        const auto number = setupwizard_texts::RepeaterNumber(a);
        if (number && !seen.insert(*number).second)
            return Kw("STR_RFUsedMakeUnique", "Duplicate RF Repeater addresses were entered.\r\n"
                                              "Modify the RF Repeater addresses so they are all unique.");
    }
    return {};
}

std::optional<std::uint32_t> TRepeaterGrid::ClosestAddress() const {
    for (auto it = FAddresses.rbegin(); it != FAddresses.rend(); ++it)
        if (!it->empty()) return setupwizard_texts::RepeaterNumber(*it);
    return std::nullopt;
}

bool RepeaterKeyAccepted(char32_t key) {
    return (key >= '0' && key <= '9') || key == 8;
}

// ---- pages 20, 21 ---------------------------------------------------------------------

std::string AreaDisplayName(const std::string& areaName) {
    if (areaName == "final_storage_1") return Kw("STR_FS1DisplayName", "Final Storage Area 1");
    if (areaName == "final_storage_2") return Kw("STR_FS2DisplayName", "Final Storage Area 2");
    return areaName;
}

TAreaInfo* TWizardAreas::Find(const std::string& name) {
    const std::string key = setupwizard_texts::LowerAscii(name);
    for (TAreaInfo& a : FItems)
        if (setupwizard_texts::LowerAscii(a.areaName) == key) return &a;
    return nullptr;
}

void TWizardAreas::Load(const std::vector<TReportedArea>& reported) {
    for (const TReportedArea& r : reported) {
        if (r.Persistence < 0 || r.Persistence >= 3) continue;
        TAreaInfo* area = Find(r.Name);
        if (!area) {
            TAreaInfo fresh;
            fresh.areaName = r.Name;
            fresh.displayName = AreaDisplayName(r.Name);
            const std::string key = setupwizard_texts::LowerAscii(r.Name);
            auto at = std::find_if(FItems.begin(), FItems.end(), [&](const TAreaInfo& a) {
                return setupwizard_texts::LowerAscii(a.areaName) > key;
            });
            area = &*FItems.insert(at, fresh);
        }
        if (area->edited) continue;
        area->OutputFileName = r.ExpandedDataFileOutputName;
        area->scheduled = r.ScheduleEnabled;
        area->OutputOption = r.DataFileOption;
    }
}

void TWizardAreas::DropMissing(const std::vector<TReportedArea>& reported) {
    std::set<std::string> names;
    for (const TReportedArea& r : reported) names.insert(setupwizard_texts::LowerAscii(r.Name));
    std::erase_if(FItems, [&](const TAreaInfo& a) { return !names.count(setupwizard_texts::LowerAscii(a.areaName)); });
}

int TWizardAreas::FirstWithoutFileName() const {
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        const std::string& file = FItems[i].OutputFileName;
        const auto slash = file.find_last_of("/\\");
        if ((slash == std::string::npos ? file : file.substr(slash + 1)).empty()) return int(i);
    }
    return -1;
}

std::string TWizardAreas::Check(int* failedIndex) const {
    const int bad = FirstWithoutFileName();
    if (failedIndex) *failedIndex = bad;
    if (bad < 0) return {};
    return pagetext::Arg(Kw("STR_InvalidFilename", "Invalid output filename entered for %s"),
                         FItems[std::size_t(bad)].displayName);
}

bool ShowsFinalStorage2(TOvsDevType type) { return !HasOneFinalStorageArea(type); }

// ---- page 17 ----------------------------------------------------------------------------

std::string TQuindleLauncher::Run() {
    if (FPid > 0 && qel::platform::process_running(FPid)) return {};
    FPid = 0;
    const std::string program = (std::filesystem::path(ProgramFolder) / kFileName).string();
    if (ProgramFolder.empty() || !qel::platform::is_executable_file(program))
        return pagetext::Arg(Kw("STR_NotFound", "%s not found."), std::string(kFileName));
    const int pid = qel::platform::spawn_process(program, {});
    if (pid <= 0) return pagetext::Arg(Kw("STR_NotFound", "%s not found."), std::string(kFileName));
    FPid = pid;
    return {};
}

// ---- pages 18, 19 ---------------------------------------------------------------------

std::int32_t TimeZoneSettingOf(std::int64_t offsetMs) {
    return std::int32_t(std::clamp<std::int64_t>(offsetMs, INT32_MIN, INT32_MAX));
}

void SetupClockOffsetPicker(TIntervalPickerModel& picker) {
    picker.UseLongTimeUnitCaptions[tuHour] = true;
    picker.LoadCaptions();
    picker.Wrap = false;
    picker.SetMinTimeUnit(tuMinute);
    picker.SetMaxTimeUnit(tuHour);
    picker.SetMinInterval(-kClockOffsetLimitMs);
    picker.SetMaxInterval(kClockOffsetLimitMs);
    picker.SetCurrTimeUnit(tuHour);
}

void SetupSecondsPicker(TIntervalPickerModel& picker) {
    picker.UseLongTimeUnitCaptions[tuSecond] = true;
    picker.LoadCaptions();
    picker.SetMinTimeUnit(tuSecond);
    picker.SetMaxTimeUnit(tuSecond);
    picker.SetMinInterval(0);
    picker.SetMaxInterval(kSecondsPickerLimitMs);
}

void SetupMaxTimeOnlinePicker(TIntervalPickerModel& picker) {
    picker.SetMinTimeUnit(tuSecond);
    picker.SetMaxTimeUnit(tuHour);
    picker.SetMinInterval(0);
    picker.SetMaxInterval(kMaxTimeOnlineLimitMs);
    picker.SetCurrTimeUnit(tuMinute);
}

void SetupCollectionIntervalPicker(TIntervalPickerModel& picker) {
    picker.SetMinInterval(0);
    picker.SetMaxInterval(kCollectionIntervalLimitMs);
}

std::string ClockOutcomeText(std::uint32_t outcome, const std::string& station) {
    switch (outcome) {
    case 3: return pagetext::Arg(Kw("STR_CommFailedWith", "Communications failed with %s."), station);
    case 4: return Kw("STR_InvalidSecurity", "Invalid security code.");
    case 5: return Kw("STR_InvalidTransNum", "Invalid transaction number.");
    case 6: return Kw("STR_CommDisabled", "Datalogger communication is disabled.");
    default: return {};
    }
}

std::string ReportedStationNameOf(const std::vector<std::string>& values) {
    std::string name;
    for (const std::string& v : values) {
        if (!v.empty() && v[0] == '\0') break;
        name += v;
    }
    return name;
}

std::string WizardProgramText(const std::string& program, TOvsDevType type) {
    std::string shown = program;
    for (auto at = setupwizard_texts::LowerAscii(shown).find("cpu:"); at != std::string::npos;
         at = setupwizard_texts::LowerAscii(shown).find("cpu:"))
        shown.erase(at, 4);
    if (!shown.empty()) return shown;
    return TOrvaneDevice::reportsRunningProgram(type) ? Kw("STR_NoProgram", "No Program") : Kw("STR_Unknown", "Unknown");
}

std::string SendWarningText(const std::string& fileName, TOvsDevType type) {
    const std::string proceed = Kw("STR_Proceed", "Are you sure you wish to proceed?");
    const auto dot = fileName.find_last_of('.');
    if (dot != std::string::npos && setupwizard_texts::LowerAscii(fileName.substr(dot)) == ".obj")
        return Kw("STR_OBJWarning", "The logger will take a few minutes to compile\r\n"
                                    "the Operating System.  This may reset many of\r\n"
                                    "your datalogger's settings, resulting in\r\n"
                                    "communication problems. This may require you\r\n"
                                    "to reconfigure your communication settings.\r\n"
                                    "Turning the logger off during this process\r\n"
                                    "WILL lead to an unstable state.\r\n"
                                    "\r\n"
                                    "Do you wish to proceed with sending the file?");
    if (SendDeletesCardData(type))
        return Kw("STR_LX104DataLostWarning", "Data for this station will be lost!\r\n"
                                              "All data files on the logger and its memory storage card will be "
                                              "deleted.") +
               "\r\n" + proceed;
    return Kw("STR_DataLostWarning", "Data for this datalogger will be lost.") + "\r\n" + proceed;
}

std::string WizardSendFailedText(std::uint32_t code) {
    std::string reason;
    switch (code) {
    case 1: reason = Kw("STR_AnotherTransaction", "Another transaction is in progress."); break;
    case 3:
    case 4: reason = Kw("STR_InvalidProgName", "Invalid program name."); break;
    case 5: reason = Kw("STR_InvalidPCresources", "Invalid computer resources to send program."); break;
    case 6: reason = Kw("STR_CommDisabled", "Datalogger communication is disabled."); break;
    case 8: reason = Kw("STR_NetworkLocked", "The network is locked by another client."); break;
    case 9: reason = Kw("STR_ProgramSendAborted", "The attempt to send the program was aborted."); break;
    default: reason = pagetext::Arg(Kw("STR_ErrorCode", "Error code: %d."), code); break;
    }
    return Kw("STR_UnableToSendProgram", "Unable to send the program.") + "\r\n" + reason;
}

std::string WizardSendProgressText(std::int32_t sent, std::int32_t total) {
    if (sent == total && (sent == 1 || sent == 2)) return Kw("STR_Compiling", "The datalogger is compiling the program.");
    return {};
}

std::string WizardFileSentText(std::uint32_t code, const std::string& station, const std::string& compileResults) {
    auto withResults = [&](std::string text) {
        return compileResults.empty() ? text : text + "\r\n" + compileResults;
    };
    auto unable = [](const std::string& reason) {
        return Kw("STR_UnableToSendProgram", "Unable to send the program.") + "\r\n" + reason;
    };
    switch (code) {
    case 0: return withResults(Kw("STR_ProgramSent", "The program was successfully sent to the datalogger."));
    case 1: return Kw("STR_ProgramBeingSent", "The program is being sent.");
    case 2: return withResults(Kw("STR_COMPILEDFAILED", "The datalogger could not compile the program."));
    case 3: return unable(pagetext::Arg(Kw("STR_CommFailedWith", "Communications failed with %s."), station));
    case 4: return unable(Kw("STR_InvalidSecurity", "Invalid security code."));
    case 5: return unable(Kw("STR_StorageBufferFull", "The datalogger storage buffer is full."));
    case 6: return unable(Kw("STR_CommDisabled", "Datalogger communication is disabled."));
    case 7: return unable(Kw("STR_TableDefsUnretrievable", "Datalogger table definitions could not be retrieved."));
    case 8: return Kw("STR_ProgramSendAborted", "The attempt to send the program was aborted.");
    case 9: return unable(Kw("STR_InvalidProgName", "Invalid program name."));
    case 10: return unable(Kw("STR_DataloggerFileInaccessible", "The datalogger file is inaccessible."));
    case 11: return unable(Kw("STR_FileNameMemoryFull", "The memory used to manage the file names is full."));
    default: return unable(pagetext::Arg(Kw("STR_ErrorCode", "Error code: %d."), code));
    }
}

int WizardCompileHelpContext(TOvsDevType type) {
    // LX117, LX111, LX104, LX109, LX116, LX113, LX108, LX104c; LX105.
    switch (TypeCode(type)) {
    case 7: case 8: case 44: case 52: case 54: case 63: case 66: case 67: return 296;
    case 43: return 293;
    default: return 294;
    }
}

// ---- COM port page ------------------------------------------------------------------------

TComPortTexts ComPortPageTexts(TComType comType) {
    static const char* const kUsbTail =
        "If connecting via a datalogger\u2019s USB port, the USB driver must be installed and a USB cable connected "
        "between the datalogger and computer before the COM port is available for selection. ";
    switch (comType) {
    case TComType::ctNX221:
        return {Kw("STR_ComPortRFHeading", "RF Base COM Port Selection"),
                Kw("STR_ComPortRFText", std::string("Select the computer's COM Port where the RF Base is attached.  ") + kUsbTail)};
    case TComType::ctNX213:
        return {Kw("STR_ComPortNX213Heading", "NX219 COM Port Selection"),
                Kw("STR_ComPortNX213Text",
                   std::string("Select the computer's COM Port where the NX219 is attached.  ") + kUsbTail)};
    case TComType::ctPhoneModem:
    case TComType::ctTAPI:
        return {Kw("STR_ComPortPhoneHeading", "Phone Modem COM Port Selection"),
                Kw("STR_ComPortPhoneText",
                   std::string("Select the computer's COM Port where the phone modem is attached.  ") + kUsbTail)};
    case TComType::ctNx205:
        return {Kw("STR_ComPortNX205Heading", "NX205 Base COM Port Selection"),
                Kw("STR_ComPortNX205Text",
                   std::string("Select the computer's COM Port where the NX205 Base is attached.  ") + kUsbTail)};
    default:
        return {Kw("STR_ComPortDirectHeading", "COM Port Selection"),
                Kw("STR_ComPortDirectText",
                   std::string("Select the computer\u2019s COM port where the datalogger is attached.  ") + kUsbTail)};
    }
}

// ---- UDP search --------------------------------------------------------------------------

TUDPChoice UDPSearchChoice(const TUDPInfo& info) {
    TUDPChoice choice;
    choice.Address = info.ipAddress + ":" + std::to_string(info.configPort);
    TParamValue trellan;
    if (info.GetParameter(6, trellan)) choice.TrellanAddress = trellan.Number;
    return choice;
}

// ---- duplicate addresses ---------------------------------------------------------------

namespace wizard_duplicates {

constexpr std::uint32_t kSwitchIdSetting = 12, kTrellanAddressSetting = 55;
constexpr std::uint32_t kNX213NetworkSetting = 73, kNX213RadioSetting = 74;
constexpr int kNX205RemoteType = 27, kNX213RemoteType = 47, kTrellanPortType = 36, kTrellanHighSpeedPortType = 50;

bool SameText(const std::string& a, const std::string& b) { return quorvel::text::same(a, b); }

bool IsType(const TNetMapDevice* d, int type) { return d && static_cast<int>(d->DeviceType) == type; }

bool SettingIs(const TSettingLookup& setting, const std::string& device, std::uint32_t id, std::uint32_t value) {
    const std::optional<std::uint32_t> v = setting ? setting(device, id) : std::nullopt;
    return v && *v == value;
}

}  // namespace wizard_duplicates

std::string RFAddressOwner(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                           const TSettingLookup& setting) {
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice* d = map.Devices(i);
        if (!d || !TOrvaneDevice::IsALogger(d->DeviceType) || (!nameInMap.empty() && wizard_duplicates::SameText(d->name, nameInMap)))
            continue;
        const TNetMapDevice* parent = map.GetDeviceParent(d->name);
        if (parent && wizard_duplicates::SettingIs(setting, parent->name, wizard_duplicates::kSwitchIdSetting, address))
            return parent->name;
    }
    return {};
}

bool NX213AddressesUsed(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t network,
                        std::uint32_t radio, const TSettingLookup& setting) {
    using namespace wizard_duplicates;
    const TNetMapDevice* own = nameInMap.empty() ? nullptr : map.GetDeviceParent(nameInMap);
    if (own && (IsType(own, kTrellanPortType) || IsType(own, kTrellanHighSpeedPortType)))
        own = map.GetDeviceParent(own->name);
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice* d = map.Devices(i);
        if (!IsType(d, kNX213RemoteType) || d == own) continue;
        if (SettingIs(setting, d->name, kNX213NetworkSetting, network) &&
            SettingIs(setting, d->name, kNX213RadioSetting, radio))
            return true;
    }
    return false;
}

bool NX205AddressUsed(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                      const TSettingLookup& setting) {
    using namespace wizard_duplicates;
    const TNetMapDevice* own = nameInMap.empty() ? nullptr : map.GetDeviceParent(nameInMap);
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice* d = map.Devices(i);
        if (IsType(d, kNX205RemoteType) && d != own && SettingIs(setting, d->name, kSwitchIdSetting, address))
            return true;
    }
    return false;
}

std::string TrellanAddressOwner(const TNetmapDeviceList& map, const std::string& nameInMap, std::uint32_t address,
                                const TSettingLookup& setting) {
    for (int i = 0; i < map.Count(); ++i) {
        const TNetMapDevice* d = map.Devices(i);
        if (!d || !TOrvaneDevice::IsTrellanLogger(d->DeviceType) || (!nameInMap.empty() && wizard_duplicates::SameText(d->name, nameInMap)))
            continue;
        if (wizard_duplicates::SettingIs(setting, d->name, wizard_duplicates::kTrellanAddressSetting, address))
            return d->name;
    }
    return {};
}

bool DuplicateQuestionPasses(bool& warn, bool found, bool loud, const std::function<bool()>& askYes) {
    if (!warn || !found) return true;
    if (!loud || !askYes || !askYes()) return false;
    warn = false;
    return true;
}

std::string RFUsedQuestion(std::uint32_t address, const std::string& owner) {
    return pagetext::Arg(pagetext::Arg(Kw("STR_RFUsed", "The RF Address %d is already in use by %s.\r\n"
                                                        "Are you sure you wish to use the same RF address?"),
                                       address),
                         owner);
}

std::string NX213UsedQuestion() {
    return Kw("STR_NX213Used", "The Entered network and radio addresses are already in use.\r\n"
                               "Are you sure you wish to use the same addresses?");
}

std::string NX205UsedQuestion() {
    return Kw("STR_NX205Used", "The NX205 Address specified is already in use.\r\n"
                               "Are you sure you wish to use the same NX205 address?");
}

std::string TrellanUsedQuestion(const std::string& owner) {
    return pagetext::Arg(Kw("STR_TrellanUsed", "The Trellan Address specified is already used by %s.\r\n"
                                               "Are you sure you wish to use the same Trellan Address?"),
                         owner);
}

// ---- page checks ------------------------------------------------------------------------

bool& WarningFlag(TKiroSetupValues& values, TDuplicateWarning warning) {
    switch (warning) {
        case TDuplicateWarning::RFAddress:
            return values.warnDuplicateRFAddress;
        case TDuplicateWarning::NX213:
            return values.warnDuplicateNX213;
        case TDuplicateWarning::NX205:
            return values.warnDuplicateNX205;
        default:
            return values.warnDuplicateTrellan;
    }
}

namespace {

TPageCheck Message(const std::string& text) {
    TPageCheck c;
    c.Kind = TPageCheck::TKind::Message;
    c.Text = text;
    return c;
}

TPageCheck Question(const std::string& text, TDuplicateWarning warning) {
    TPageCheck c;
    c.Kind = TPageCheck::TKind::Question;
    c.Text = text;
    c.Warning = warning;
    return c;
}

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

TPageCheck CheckPage(int page, const TPageInputs& in, const TKiroSetupValues& warnings) {
    switch (page) {
        case wpSelectLogger: {
            if (in.LoggerType == TOvsDevType::ldiNull)
                return Message(Kw("STR_SelectLoggerType", "Select a datalogger type."));
            const std::optional<std::string> name =
                CheckStationName(in.Map, in.NameInMap, in.StationName, in.RenameQuery);
            return name ? Message(*name) : TPageCheck();
        }
        case wpConnectionType:
            if (!in.ConnTypeSelected && !in.DirectConnectOnly)
                return Message(Kw("STR_SelectConnType", "Select the connection type."));
            break;
        case wpComPort:
            if (Blank(in.ComPort)) return Message(Kw("STR_EnterCOMPort", "Enter a COM Port"));
            break;
        case wpPhoneModem:
            if (!in.TapiChosen && !in.ListModemChosen)
                return Message(Kw("STR_SelectModemSetup", "Select a modem setup."));
            break;
        case wpTapiLine:
            if (!in.TapiLineSelected) return Message(Kw("STR_SelectPhoneModem", "Select the phone modem type."));
            break;
        case wpTapiSettings:
            if (in.TapiPhone.empty()) return Message(Kw("STR_EnterPhoneNumber", "Enter the phone number."));
            break;
        case wpQelPhone:
            if (!in.ModemSelected) return Message(Kw("STR_SelectPhoneModem", "Select the phone modem type."));
            if (in.ModemPhone.empty()) return Message(Kw("STR_EnterPhoneNumber", "Enter the phone number."));
            break;
        case wpIPPort:
            if (in.IPAddress.empty()) return Message(Kw("STR_EnterIPAddr", "Enter the IP address."));
            break;
        case wpNX221: {
            if (!in.Repeaters) break;
            const std::string filled = in.Repeaters->CheckFilled();
            if (!filled.empty()) return Message(filled);
            const std::optional<std::uint32_t> closest = in.Repeaters->ClosestAddress();
            if (warnings.warnDuplicateRFAddress && closest && in.Map) {
                const std::string owner = RFAddressOwner(*in.Map, in.NameInMap, *closest, in.Setting);
                if (!owner.empty()) return Question(RFUsedQuestion(*closest, owner), TDuplicateWarning::RFAddress);
            }
            const std::string unique = in.Repeaters->CheckUnique();
            if (!unique.empty()) return Message(unique);
            break;
        }
        case wpNX213:
            if (in.NX213Network.empty()) return Message(Kw("STR_EnterNetworkAddr", "Enter the network address."));
            if (in.NX213Radio.empty()) return Message(Kw("STR_EnterRadioAddr", "Enter the radio address."));
            if (warnings.warnDuplicateNX213 && in.Map &&
                NX213AddressesUsed(*in.Map, in.NameInMap, FieldNumber(in.NX213Network), FieldNumber(in.NX213Radio),
                                   in.Setting))
                return Question(NX213UsedQuestion(), TDuplicateWarning::NX213);
            break;
        case wpNX205:
            if (in.NX205Address.empty()) return Message(Kw("STR_EnterNX205Addr", "Enter the NX205 Address."));
            if (warnings.warnDuplicateNX205 && in.Map &&
                NX205AddressUsed(*in.Map, in.NameInMap, FieldNumber(in.NX205Address), in.Setting))
                return Question(NX205UsedQuestion(), TDuplicateWarning::NX205);
            break;
        case wpSettings: {
            if (!in.AddressShown) break;
            const std::string address = TrellanAddressMessage(in.TrellanAddress);
            if (!address.empty()) return Message(address);
            if (warnings.warnDuplicateTrellan && in.Map) {
                const std::string owner =
                    TrellanAddressOwner(*in.Map, in.NameInMap, FieldNumber(in.TrellanAddress), in.Setting);
                if (!owner.empty()) return Question(TrellanUsedQuestion(owner), TDuplicateWarning::Trellan);
            }
            break;
        }
        case wpSecurity:
            if (in.SecurityCodeShown && in.SecurityCode.empty())
                return Message(Kw("STR_EnterSecurityCode", "Enter a datalogger security code."));
            break;
        case wpSummary:
            if (!in.StationApplied || !in.InMap) return Message("");
            break;
        case wpTables:
        case wpFSAreas: {
            if (!in.Areas) break;
            TPageCheck c;
            const std::string text = in.Areas->Check(&c.FailedArea);
            if (text.empty()) break;
            c.Kind = TPageCheck::TKind::Message;
            c.Text = text;
            return c;
        }
        default:
            break;
    }
    return TPageCheck();
}

bool RunPageCheck(int page, bool loud, const TPageInputs& inputs, TKiroSetupValues& warnings,
                  const std::function<bool(const std::string&)>& askYes,
                  const std::function<void(const std::string&)>& show) {
    for (;;) {
        const TPageCheck check = CheckPage(page, inputs, warnings);
        switch (check.Kind) {
            case TPageCheck::TKind::Passes:
                return true;
            case TPageCheck::TKind::Question: {
                bool& warn = WarningFlag(warnings, check.Warning);
                if (!DuplicateQuestionPasses(warn, true, loud, [&] { return askYes && askYes(check.Text); }))
                    return false;
                break;  // Yes: the warning is off; check again
            }
            case TPageCheck::TKind::Message:
                if (loud && !check.Text.empty() && show) show(check.Text);
                return false;
        }
    }
}

}  // namespace quorvel
