#include "quorvel/ui/ClockProgramTab.h"

#include "PageTexts.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelLocale.h"
#include "quorvel/collect/CollectAreaManager.h"
#include "qel/platform/desktop.h"

#include <chrono>
#include <ctime>
#include <filesystem>

namespace quorvel {

using pagetext::Arg;
using pagetext::Tr;

namespace {

std::string CpMain(std::string_view key, const std::string& def) { return Tr(key, "Main", def); }

std::string CpStrip(const std::string& program) {
    std::string out;
    for (std::size_t i = 0; i < program.size();) {
        if (i + 4 <= program.size()) {
            if (text::same(std::string_view(program).substr(i, 4), "cpu:")) {
                i += 4;
                continue;
            }
        }
        out += program[i++];
    }
    return out;
}

TDateTime CpLocalNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    TDateTimeParts p{};
    p.year = tm.tm_year + 1900;
    p.month = tm.tm_mon + 1;
    p.day = tm.tm_mday;
    p.hour = tm.tm_hour;
    p.minute = tm.tm_min;
    p.second = tm.tm_sec;
    return EncodeDateTime(p);
}

const char* const kCpUnableToSend = "Unable to send the program.";

}  // namespace

std::string ProgramDisplayText(const std::string& program, TOvsDevType type) {
    if (static_cast<int>(type) == 64) return std::string();
    std::string shown = CpStrip(program);
    if (!shown.empty()) return shown;
    return TOrvaneDevice::reportsRunningProgram(type) ? CpMain("STR_NoProgram", "No Program")
                                                      : CpMain("STR_ProgramUnknown", "Unknown");
}

std::string SendOutcomeText(std::int32_t code, const std::string& compileResults) {
    const std::string unable = CpMain("STR_UnableToSend", kCpUnableToSend) + "\r\n";
    switch (code) {
    case 0: {
        std::string t = CpMain("STR_PROGRAMSENDSUCCESS", "The program was successfully sent to the datalogger.");
        return compileResults.empty() ? t : t + "\r\n" + compileResults;
    }
    case 1: return CpMain("STR_ProgramBeingSent", "The program is being sent.");
    case 2:
        return CpMain("STR_CompileFailed", "The datalogger could not compile the program file.") + "\r\n" + compileResults;
    case 3: return unable + CpMain("STR_COMMUNICATIONERROR", "A communication failure has occurred with the datalogger.");
    case 4: return unable + CpMain("STR_InvalidSecurity", "The datalogger security code is not valid.");
    case 5: return unable + CpMain("STR_BufferFull", "The datalogger storage buffer is full.");
    case 6: return unable + CpMain("STR_CommDisabled", "Communication is disabled for the datalogger.");
    case 7: return unable + CpMain("STR_TableDefRetrieveFail", "Datalogger table definitions could not be retrieved.");
    case 8: return std::string();
    case 9:
        return unable + CpMain("STR_InvalidProgName", "The file name is not valid. It may be too long or contains an "
                                                      "invalid character.\r\nPlease check the file name and try again.");
    case 10: return unable + CpMain("STR_FileInaccessable", "The datalogger file is inaccessable");
    case 11: return unable + CpMain("STR_RootDirectoryFull", "The datalogger's root directory is full.");
    default: return unable + CpMain("STR_ErrorCode", "Error code: ") + std::to_string(code);
    }
}

std::string SendFailedText(std::int32_t code) {
    std::string reason;
    switch (code) {
    case 1: reason = CpMain("STR_TransInProgress", "The datalogger is busy with another transaction."); break;
    case 3:
    case 4:
        reason = CpMain("STR_InvalidProgName", "The file name is not valid. It may be too long or contains an invalid "
                                               "character.\r\nPlease check the file name and try again.");
        break;
    case 5: reason = CpMain("STR_InvalidResources", "Invalid computer resources to send program."); break;
    case 6: reason = CpMain("STR_CommDisabled", "Communication is disabled for the datalogger."); break;
    case 8: reason = CpMain("STR_NetworkLock", "The network is locked by another client."); break;
    default: reason = CpMain("STR_ErrorCode", "Error code: ") + std::to_string(code); break;
    }
    return CpMain("STR_UnableToSend", kCpUnableToSend) + "\r\n" + reason;
}

std::uint32_t CompileFailedHelpContext(TOvsDevType type) {
    switch (static_cast<int>(type)) {
    case 7:
    case 8:
    case 44: return 296;
    case 43: return 293;
    default: return 294;
    }
}

std::string RetrieveOutcomeText(std::int32_t code) {
    std::string reason;
    switch (code) {
    case 0: return CpMain("STR_ProgramRetrieved", "The program was retrieved from the station.");
    case 1:
    case 6: return std::string();
    case 2: reason = CpMain("STR_NoCachedFile", "No Cached file available"); break;
    case 3: reason = CpMain("STR_COMMUNICATIONERROR", "A communication failure has occurred with the datalogger."); break;
    case 4: reason = CpMain("STR_InvalidTransNum", "Invalid transaction number specified"); break;
    case 5: reason = CpMain("STR_InvalidSecurity", "The datalogger security code is not valid."); break;
    case 7: reason = CpMain("STR_CommDisabled", "Communication is disabled for the datalogger."); break;
    case 10: reason = CpMain("STR_UnableToWriteFile", "Unable to write file."); break;
    default: reason = CpMain("STR_UnknownError", "An unknown Error Occured"); break;
    }
    return CpMain("STR_UnableToRetrieveProg", "Unable to retrieve program.") + "\r\n" + reason;
}

std::string SetClockOutcomeText(std::int32_t code) {
    switch (code) {
    case 1:
    case 2:
    case 7: return std::string();
    case 3: return CpMain("STR_COMMUNICATIONERROR", "A communication failure has occurred with the datalogger.");
    case 4: return CpMain("STR_InvalidSecurity", "The datalogger security code is not valid.");
    case 5: return CpMain("STR_InvalidTransNum", "Invalid transaction number specified");
    case 6: return CpMain("STR_CommDisabled", "Communication is disabled for the datalogger.");
    case 8: return CpMain("STR_TransInProgress", "The datalogger is busy with another transaction.");
    default: return Arg(CpMain("STR_SetClockErrorUnhandled", "Unable to set the clock.  Error code %d"), code);
    }
}

TClockProgramTab::TClockProgramTab(iClockProgramView& view, TStationTools& tools)
    : PCNow(CpLocalNow), StnClkTimer(this), View(view), StnTool(tools) {
    StnClkTimer.SetInterval(1000);
    StnClkTimer.OnTimer = [this](void*) { ClockTick(); };
    auto mine = [this](const std::string& s) { return !CurrLgr.empty() && SameName(s, CurrLgr); };
    StnTool.OnClockChecked = [this, mine](void*, const std::string& s, std::int64_t, std::int64_t lgr, std::int64_t,
                                          std::int32_t code) {
        if (mine(s)) ClockChecked(s, lgr, code);
    };
    StnTool.OnClockSet = [this, mine](void*, const std::string& s, std::int64_t, std::int64_t, std::int64_t,
                                      std::int32_t code) {
        if (mine(s)) ClockSet(code);
    };
    StnTool.OnSendingUpdate = [this](void*, const std::string& s, std::int32_t sent, std::int32_t total) {
        SendingUpdate(s, sent, total);
    };
    StnTool.OnFileSent = [this, mine](void*, const std::string& s, std::int32_t code) {
        if (mine(s)) FileSent(code);
    };
    StnTool.OnFileSendFailed = [this, mine](void*, const std::string& s, std::int32_t code) {
        if (mine(s)) FileSendFailed(code);
    };
    StnTool.OnReceivingUpdate = [this, mine](void*, const std::string& s, std::int32_t n) {
        if (mine(s)) ReceivingUpdate(n);
    };
    StnTool.OnFileReceived = [this, mine](void*, const std::string& s, std::int32_t code) {
        if (mine(s) && FRetrieving) View.CloseRetrieveMessage(code);
    };
    StnTool.OnFileAssociated = [this, mine](void*, const std::string& s, std::int32_t) {
        if (mine(s)) ShowCurrentProgram();
    };
    auto previous = StnTool.OnCurrentProgram;
    StnTool.OnCurrentProgram = [this, mine, previous](void* sender, const std::string& s, const std::string& name) {
        if (previous) previous(sender, s, name);
        if (mine(s)) ShowCurrentProgram();
    };
}

TClockProgramTab::~TClockProgramTab() {
    StnTool.OnClockChecked = nullptr;
    StnTool.OnClockSet = nullptr;
    StnTool.OnSendingUpdate = nullptr;
    StnTool.OnFileSent = nullptr;
    StnTool.OnFileSendFailed = nullptr;
    StnTool.OnReceivingUpdate = nullptr;
    StnTool.OnFileReceived = nullptr;
    StnTool.OnFileAssociated = nullptr;
    StnTool.OnCurrentProgram = nullptr;
}

// ---- clocks ----------------------------------------------------------------------------

void TClockProgramTab::ApplyClockTimer() { StnClkTimer.SetEnabled(PageShown && Connected() && !ClockPaused); }

void TClockProgramTab::SetClockPaused(bool paused) {
    ClockPaused = paused;
    ApplyClockTimer();
}

void TClockProgramTab::ClearClocks() {
    CheckingClock = false;
    StaticLgrTime.clear();
    StaticPCTime.clear();
    View.ClocksChanged();
}

void TClockProgramTab::ClockTick() {
    if (ClockPaused || CheckingClock || !Connected()) return;
    if (StnTool.CheckClock(CurrLgr)) CheckingClock = true;
}

void TClockProgramTab::ClockChecked(const std::string&, std::int64_t lgrTime, std::int32_t code) {
    CheckingClock = false;
    if ((code == 1 || code == 2) && Connected()) {
        StaticLgrTime = FormatDateTime("ddddd tt", LgrDateToDateTime(lgrTime));
        StaticPCTime = FormatDateTime("ddddd tt", PCNow());
        View.ClocksChanged();
    } else if (code == 6 && !downloading && DisconnectWithError) {
        DisconnectWithError(CpMain("STR_CommDisabled", "Communication is disabled for the datalogger."));
    }
}

void TClockProgramTab::ShowClockOffset() {
    const TDevSettings* s = DeviceSettings && !CurrLgr.empty() ? DeviceSettings->GetSettingsForDevice(CurrLgr) : nullptr;
    ClockOffsetMs = s ? s->GetTimeZoneDiff() : 0;
    View.ClockOffsetChanged();
}

void TClockProgramTab::BtnSetClockClick() {
    if (DeviceSettings)
        if (TDevSettings* s = DeviceSettings->GetSettingsForDevice(CurrLgr)) {
            s->SetTimeZoneDiff(ClockOffsetMs);
            s->ApplyChanges();
        }
    StnTool.SetClock(CurrLgr, 0);
}

void TClockProgramTab::ClockSet(std::int32_t code) {
    CheckingClock = false;
    if (code == 1 || code == 2) {
        if (Connected() && StnTool.CheckClock(CurrLgr)) CheckingClock = true;
        return;
    }
    const std::string text = SetClockOutcomeText(code);
    if ((code == 3 || code == 6) && DisconnectWithError)
        DisconnectWithError(text);
    else if (!text.empty())
        View.ShowMessage(text);
}

// ---- program -----------------------------------------------------------------------------

void TClockProgramTab::ShowCurrentProgram() {
    stProgram = ProgramDisplayText(StnTool.GetCurrentProgram(CurrLgr), CurrLgrType);
    View.ProgramChanged();
}

std::string TClockProgramTab::ProgName() const {
    return LoggerIni ? LoggerIni->ReadString("Main", "ProgName", "") : std::string();
}

std::string TClockProgramTab::FolderOf(const std::string& file) const {
    const std::string folder = std::filesystem::path(file).parent_path().string();
    return folder.empty() ? WorkDir : folder;
}

bool TClockProgramTab::ConfirmProgramSend() {
    if (Collecting && Collecting()) {
        if (!View.Confirm(CpMain("STR_CollectingSendProgram",
                                 "Currently Collecting Data!\r\nAbort data collection and Send New Program?")))
            return false;
        if (AbortCollection) AbortCollection();
        return true;
    }
    return View.Confirm(CpMain("STR_DataLostProceed",
                               "             --> WARNING <-- \r\nData for this station will be lost!\r\nAll data files "
                               "on the station will be deleted.\r\nIf the station has a card, those files will be "
                               "deleted.\r\nAre you sure you wish to proceed?"));
}

void TClockProgramTab::BtnSendClick() {
    if (!ConfirmProgramSend()) return;
    const std::string prog = ProgName();
    auto file = View.OpenProgramFile(CpMain("STR_DataloggerProgFiles", "DataLogger Program Files"), prog, FolderOf(prog));
    if (!file) return;
    if (text::same(std::filesystem::path(*file).extension().string(), ".obj") &&
        !View.Confirm(CpMain("STR_OBJWarning",
                             "The logger will take a few minutes to compile\r\nthe Operating System.  This may reset "
                             "many of\r\nyour datalogger's settings, resulting in\r\ncommunication problems. This may "
                             "require you\r\nto reconfigure your communication settings.\r\nTurning the logger off "
                             "during this process\r\nWILL lead to an unstable state.\r\n\r\nDo you wish to proceed "
                             "with sending the file?")))
        return;
    if (LoggerIni) {
        LoggerIni->WriteString("Main", "ProgName", *file);
        LoggerIni->UpdateFile();
    }
    downloading = true;
    StnTool.SendProgramToStation(CurrLgr, *file);
    FActivityShown = true;
    View.ShowActivity(Tr("FILESEND", "ResourceStrings", "File Send"),
                      Arg(Arg(Tr("SENDINGFILE", "ResourceStrings", "Sending %s to %s"),
                              std::filesystem::path(*file).filename().string()),
                          CurrLgr));
}

void TClockProgramTab::SendingUpdate(const std::string& station, std::int32_t sent, std::int32_t total) {
    if (!FActivityShown || !SameName(station, CurrLgr)) return;
    View.ActivityProgress(std::uint32_t(sent), std::uint32_t(total),
                          Tr("BYTESTRANSFERED", "ResourceStrings", "bytes have been transferred"));
    if (sent >= total)
        View.ActivityTexts(Tr("STR_Compiling", "ResourceStrings", "The datalogger is compiling the program."),
                           Arg(Tr("ISCOMPILING", "ResourceStrings", "%s is compiling the program"), CurrLgr),
                           Arg(Tr("FILESENT", "ResourceStrings", "The file has been sent to %s"), CurrLgr));
}

void TClockProgramTab::ActivityCancel() {
    if (downloading)
        StnTool.StopProgramSend(CurrLgr);
    else
        StnTool.StopProgramRetrieve(CurrLgr);
}

void TClockProgramTab::FileSent(std::int32_t code) {
    downloading = false;
    FActivityShown = false;
    View.CloseActivity();
    const std::string text = SendOutcomeText(code, StnTool.GetCompileResults(CurrLgr));
    if (code == 0) ShowCurrentProgram();
    if (code == 2)
        View.ShowErrorHelp(text, CompileFailedHelpContext(CurrLgrType));
    else if (code == 3 && DisconnectWithError)
        DisconnectWithError(text);
    else if (!text.empty())
        View.ShowMessage(text);
    if (code == 0 && statusOnProgram && CheckLoggerStatus) CheckLoggerStatus(5000);
    ApplyClockTimer();
}

void TClockProgramTab::FileSendFailed(std::int32_t code) {
    downloading = false;
    FActivityShown = false;
    View.CloseActivity();
    View.ShowMessage(SendFailedText(code));
    ApplyClockTimer();
}

void TClockProgramTab::BtnAssociateClick() {
    std::string name = ProgName();
    if (DeviceSettings)
        if (TDevSettings* s = DeviceSettings->GetSettingsForDevice(CurrLgr)) name = s->GetlgrProg().progName;
    auto file = View.OpenProgramFile(CpMain("STR_DataloggerProgFiles", "DataLogger Program Files"), name,
                                     FolderOf(ProgName()));
    if (!file) return;
    if (LoggerIni) {
        LoggerIni->WriteString("Main", "ProgName", *file);
        LoggerIni->UpdateFile();
    }
    StnTool.AssociateProgamWithStation(CurrLgr, *file, false);
}

void TClockProgramTab::BtnRetrieveClick() {
    const auto colon = stProgram.find(':');
    const std::string name = colon == std::string::npos ? stProgram : stProgram.substr(colon + 1);
    auto file = View.SaveProgramFile(CpMain("STR_SaveProgramFileAs", "Save Program File as ..."), name,
                                     FolderOf(ProgName()));
    if (!file) return;
    std::error_code ec;
    if (std::filesystem::exists(*file, ec)) {
        if (!View.Confirm(Arg(CpMain("STR_FileExistsRecycle",
                                     "%s already exists.\r\nContinue and send the old file to the recycle bin?"),
                              *file)))
            return;
        if (!qel::platform::move_to_trash(*file)) {
            View.ShowMessage(CpMain("STR_UnableToWriteFile", "Unable to write file."));
            return;
        }
    }
    if (!StnTool.GetProgramFromStation(CurrLgr, *file, false)) return;
    TotalBytesReceived = 0;
    FRetrieving = true;
    View.EnableMainWindow(false);
    View.ShowRetrieveMessage(Arg(CpMain("STR_RetrievingProgram", "Retrieving program from %s."), CurrLgr) + "\r\n" +
                             CpMain("STR_PleaseWait", "Please wait...") + "\r\n    ");
}

void TClockProgramTab::ReceivingUpdate(std::int32_t bytes) {
    if (!FRetrieving) return;
    TotalBytesReceived += bytes;
    View.ShowRetrieveMessage(Arg(CpMain("STR_RetrievingProgram", "Retrieving program from %s."), CurrLgr) + "\r\n" +
                             CpMain("STR_PleaseWait", "Please wait...") + "\r\n" +
                             Arg(CpMain("STR_BytesRetrieved", "%d bytes have been retrieved."), TotalBytesReceived));
}

void TClockProgramTab::RetrieveCancel() { StnTool.StopProgramRetrieve(CurrLgr); }

void TClockProgramTab::ProgRetrieveComplete(std::int32_t code) {
    FRetrieving = false;
    const std::string text = RetrieveOutcomeText(code);
    if (code == 3 && DisconnectWithError)
        DisconnectWithError(text);
    else if (!text.empty())
        View.ShowMessage(text);
    View.EnableMainWindow(true);
}

}  // namespace quorvel
