#include "quorvel/ui/DownloadLogic.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/ui/ProgramSend.h"

#include <filesystem>
#include <sstream>

namespace quorvel {

namespace {

std::string DlText(const char* key, const char* def) { return GetTranslatedString(key, "DownloadForm", def); }
std::string DlRes(const char* key, const char* def) { return GetTranslatedString(key, "ResourceStrings", def); }
std::string DlFc(const char* key, const char* def) { return GetTranslatedString(key, "FileControlForm", def); }

std::string DlBytesUnits() { return DlText("BYTESTRANSFERED", " bytes have been transferred"); }

std::string DlCompilingAction(const std::string& station) {
    return station + DlText("ISCOMPILING", " is compiling the program");
}

std::string DlBareName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool DlBlp5(TOvsDevType t) { return TOrvaneDevice::IsBlp5Logger(t); }

std::string DlCommFailed() { return DlText("COMMFAILED", "Communications with the station have failed."); }
std::string DlCommDisabled() { return DlText("COMMDISABLED", "Communications are disabled for this station."); }
std::string DlPermission() { return DlText("PERMISSIONDENIED", "Permission was denied by the station."); }
std::string DlCpuFull() {
    return DlText("CPUISFULL", "The datalogger CPU is out of space.  Please delete some files and try again.");
}
std::string DlOpenFailed() {
    return DlText("OPENFAILED", "The file name is not valid. It may be too long or contains an invalid character. "
                                "Please check the file name and try again.");
}
std::string DlBadTrans() { return DlText("BADTRANSNUM", "The transaction number used was not valid."); }
std::string DlLocked() { return DlText("STATION_LOCKED", "The station is locked by another client."); }

}  // namespace

void TDownloadLogic::Send(const TDownloadRequest& r) {
    currStation = r.station;
    stationType = r.stationType;
    fileName = r.fileName;
    fileSize = r.fileSize;
    wiringFile = IsWiringFile(SendFileExtension(r.fileName));
    FRunOptions = -1;
    stopping = false;
    sendSucceeded = false;
    filesToDelete.clear();
    std::string action = DlText("SEND_FILE", "Sending the file to the station");
    fileControlRoute = UsesFileControlRoute(r.runNowEnabled, stationType);
    if (fileControlRoute) {
        FRunOptions = RunOptionsAction(r.runNow, r.erase, r.runOnPowerUp);
        if (r.runNow && r.erase && ErasesCardItself(stationType)) {
            Services.StopProgram(currStation, 7);
            stopping = true;
            action = DlText("STOPPROGRAM", "Attempting to stop the running program");
            FRunOptions = FRunOptions == 13 ? 1 : 10;
        }
        showCompileResults = FRunOptions == 1 || FRunOptions == 10 || FRunOptions == 13 || FRunOptions == 14;
        if (!stopping) Services.SendFile(currStation, "CPU", fileName);
    } else {
        Services.SendProgramToStation(currStation, fileName);
        showCompileResults = true;
    }
    if (showCompileResults && osVerStr.empty()) Services.RequestOSVersion(currStation);
    View.SendButtonsEnabled(false);
    View.ActivityExecute(DlText("FILESEND", "Sending File"), action);
}

void TDownloadLogic::EndActivity() {
    if (View.ActivityVisible()) {
        View.ActivityCloseSelf();
        Finished();
    }
}

void TDownloadLogic::Finished() {
    View.SendFinished(currStation, fileName, stationType, sendSucceeded);
    View.SendButtonsEnabled(true);
}

void TDownloadLogic::ActivityCancel() {
    if (fileControlRoute) Services.CancelSend(currStation);
    else Services.StopProgramSend(currStation);
    Finished();
}

// ---- program-send route ---------------------------------------------------------------

void TDownloadLogic::SendingUpdate(const std::string& station, std::uint32_t total, std::uint32_t sent) {
    if (station != currStation) return;
    View.ActivityProgress(sent, total, DlBytesUnits());
    if (sent >= total) {
        View.ActivityTitle(DlText("COMPILING", "Compiling Program"));
        View.ActivityAction(DlCompilingAction(currStation));
        View.ActivityProgressText(DlText("FILESENT", "The file has been sent to ") + currStation);
    }
}

void TDownloadLogic::FileSendFailed(const std::string& station, std::uint32_t code) {
    if (station != currStation || code == 0) return;
    EndActivity();
    std::string text;
    switch (code) {
    case 1:
        text = DlText("SENDFAILED_BUSY",
                      "The program file cannot be sent at this time. Another transaction is in progress.");
        break;
    case 3: text = DlText("NAMEMISSING", "The program file name was missing."); break;
    case 4:
        text = DlText("BADFILENAME", "The program file name was not valid. Please make sure that the file extension "
                                     "is appropriate for the current station.");
        break;
    case 5: text = DlText("NOLOGGERRESOURCE", "There are insufficient station resources."); break;
    case 6: text = DlCommDisabled(); break;
    case 8:
        text = DlText("NETWORKLOCKED", "The attempt to send the program has failed. The network is locked.");
        break;
    default: break;
    }
    if (!text.empty()) View.Message(text, TDownloadBox::Error);
    View.CloseWindow();
}

void TDownloadLogic::FileSent(const std::string& station, std::uint32_t outcome) {
    FRunOptions = -1;
    sendSucceeded = outcome == 0;
    EndActivity();
    const std::string results = Services.GetCompileResults(station);
    std::string text;
    switch (outcome) {
    case 0:
        text = DlRes("PROGRAMSENT", "The program file has been sent to the datalogger") + ".";
        if (!results.empty()) text += "\r\n" + results;
        if (DlBlp5(stationType)) View.ShowCompileResults(currStation, text);
        else View.Message(text, TDownloadBox::Plain);
        View.CloseWindow();
        return;
    case 2:
        text = results.empty()
                   ? DlRes("COMPILEDFAILED", "The station could not compile the program file.")
                   : DlRes("PROGRAMSENDFAILED", "The attempt to send the program file to the station has failed.") +
                         "\r\n" + results;
        break;
    case 3: text = DlRes("COMMFAILED", "Communications with the station have failed."); break;
    case 4: text = DlRes("INVALIDSECURITY", "The security code was not recognized by the station."); break;
    case 5:
    case 11:
        text = DlRes("CPUISFULL", "The datalogger CPU is out of space.  Please delete some files and try again.");
        break;
    case 6: text = DlRes("COMMDISABLED", "Communications are disabled for this station."); break;
    case 7: text = DlRes("BADTABLEDEFS", "The table definitions for this station are out of date."); break;
    case 8:
        text = DlRes("PROGFILEABORTED", "The attempt to send the program to the station was stopped. The station may "
                                        "be unresponsive for a short period.");
        break;
    case 9:
        text = DlRes("BADFILENAME", "The program file name was not valid. Please make sure that the file extension "
                                    "is appropriate for the current station.");
        break;
    case 10: text = DlRes("INACCESSIBLEFILE", "The datalogger file is not accessible."); break;
    default: break;
    }
    if (!text.empty()) View.Message(text, TDownloadBox::Error);
    View.CloseWindow();
}

void TDownloadLogic::AccessLevel(std::uint32_t level) {
    if (level < 3000)
        View.Message(DlText("BADLEVEL", "The file cannot be sent to the logger. The user account does not have the "
                                        "proper security level."),
                     TDownloadBox::Plain);
}

void TDownloadLogic::StationToolsError(std::int32_t code, const std::string& text) {
    View.Message(text + " Error Code: (" + std::to_string(code) + ")", TDownloadBox::Plain);
    View.CloseWindow();
}

// ---- file-control route ---------------------------------------------------------------

void TDownloadLogic::SendingFile(const std::string&, std::uint32_t code, std::uint32_t bytes) {
    std::string error;
    switch (code) {
    case 3: error = DlCommFailed(); break;
    case 4: error = DlPermission(); break;
    case 5:
    case 7: error = DlCpuFull(); break;
    case 6: error = DlOpenFailed(); break;
    default: break;
    }
    if (!error.empty()) {
        EndActivity();
        View.Message(error, TDownloadBox::Error);
        return;
    }
    if (code == 1) View.ActivityHideCancel();
    View.ActivityProgress(bytes, fileSize, DlBytesUnits());
}

void TDownloadLogic::FmFileSent(const std::string&, std::uint32_t code) {
    std::string reason;
    switch (code) {
    case 1:
    case 7:
        // The file is on the logger; closing the activity ends the send.
        sendSucceeded = true;
        View.ActivityClose();
        return;
    case 2: reason = DlCommFailed(); break;
    case 3: reason = DlText("NOFILENAME", "There was no file name specified."); break;
    case 4: reason = DlOpenFailed(); break;
    case 5: reason = DlLocked(); break;
    default: return;
    }
    EndActivity();
    View.Message(DlText("SENDFAILED", "The attempt to send the file has failed. ") + reason, TDownloadBox::Error);
    View.CloseWindow();
}

void TDownloadLogic::FilesUpdated(const std::string& station, std::uint32_t code) {
    if (stopping) {
        StoppedFilesUpdated(code);
        return;
    }
    if (station != currStation) return;
    if (FRunOptions == -1 || wiringFile) {
        // Nothing to run: the file on the logger's list ends the send.
        if (code == 1) sendSucceeded = true;
        EndActivity();
        View.CloseWindow();
        return;
    }
    Services.ChangeFileAttribute(currStation, "CPU", static_cast<std::uint32_t>(FRunOptions), DlBareName(fileName));
    View.ActivityTitle(DlText("COMPILING", "Compiling Program"));
    View.ActivityAction(DlCompilingAction(currStation));
}

void TDownloadLogic::StoppedFilesUpdated(std::uint32_t code) {
    stopping = false;   // bound back to the normal handler in every case
    if (code > 1) EndActivity();
    if (code == 1) {
        std::istringstream list(Services.GetFileList(currStation, "CRD"));
        std::string name;
        while (std::getline(list, name)) {
            if (!name.empty() && name.back() == '\r') name.pop_back();
            if (name.find(".dat") != std::string::npos) filesToDelete.push_back(name);
        }
        for (const std::string& n : filesToDelete) Services.DeleteFile(currStation, "CRD", n);
        if (!filesToDelete.empty()) {
            View.ActivityAction(DlText("DELETINGFILES", "Deleting the files on the card"));
        } else {
            View.ActivityAction(DlText("SEND_FILE", "Sending the file to the station"));
            Services.SendFile(currStation, "CPU", fileName);
        }
        return;
    }
    std::string reason;
    switch (code) {
    case 2: reason = DlCommDisabled(); break;
    case 3: reason = DlCommFailed(); break;
    case 4: reason = DlPermission(); break;
    case 5: reason = DlBadTrans(); break;
    default: return;
    }
    View.Message(DlText("SENDFAILED", "The attempt to send the file has failed. ") + reason, TDownloadBox::Error);
}

void TDownloadLogic::FileDeleted(const std::string&, const std::string&, std::uint32_t code) {
    if (code == 1) {
        if (!filesToDelete.empty()) filesToDelete.pop_front();
        if (filesToDelete.empty()) {
            Services.SendFile(currStation, "CPU", fileName);
            View.ActivityAction(DlText("SEND_FILE", "Sending the file to the station"));
        }
        return;
    }
    EndActivity();
    View.Message(DlText("DELFAILED", "The transaction failed because we were unable to delete the file(s)."),
                 TDownloadBox::Error);
}

void TDownloadLogic::ProgramStopped(std::uint32_t code) {
    if (code < 2) {
        Services.UpdateFilesList(currStation);
        return;
    }
    EndActivity();
    std::string reason;
    switch (code) {
    case 2: reason = GetTranslatedString("COMMFAILED", "DowloadForm", "Communications with the station have failed."); break;
    case 3: reason = DlCommDisabled(); break;
    case 4: reason = DlPermission(); break;
    case 5: reason = DlText("NOLOGGERRESOURCE", "There are insufficient station resources."); break;
    case 6:
        reason = DlText("BADFILENAME", "The program file name was not valid. Please make sure that the file extension "
                                       "is appropriate for the current station.");
        break;
    case 7: reason = DlBadTrans(); break;
    case 9:
    case 10: reason = DlLocked(); break;
    default: reason = DlText("UNKNOWNCODE", "A unknown command or error was encountered."); break;
    }
    View.Message(DlText("NOSTOP", "The transaction failed because we were unable to stop the current program. ") +
                     reason,
                 TDownloadBox::Error);
}

void TDownloadLogic::AttributesChanged(const std::string&, const std::string&, std::uint32_t code) {
    EndActivity();
    if (code > 1) {
        std::string reason;
        switch (code) {
        case 2: reason = DlFc("COMMLINKFAILED", "The communication link with the station failed"); break;
        case 3: reason = DlFc("COMMDISABLED", "Communications are disabled for this station."); break;
        case 4: reason = DlFc("PERMISSIONDENIED", "Permission was denied by the station."); break;
        case 5:
            reason = DlFc("CPUISFULL", "The datalogger CPU is out of space.  Please delete some files and try again.");
            break;
        case 6:
            reason = DlFc("BADFILENAME", "The program file name was not valid. Please make sure that the file "
                                         "extension is appropriate for the current station.");
            break;
        case 7: reason = DlFc("BADTRANSNUM", "The transaction number used was not valid."); break;
        case 9:
        case 10: reason = DlFc("STATION_LOCKED", "The station is locked by another client."); break;
        default: return;
        }
        View.Message(DlFc("CHANGEFAILED", "The attempt to change the file attributes has failed. ") + reason,
                     TDownloadBox::Error);
        return;
    }
    if (!showCompileResults) {
        View.CloseWindow();
        return;
    }
    Services.After(300, [this] { ShowResultsAfterAttributes(); });
}

void TDownloadLogic::ShowResultsAfterAttributes() {
    std::string results = Services.GetCompileResults(currStation);
    if (!results.empty()) results += "\r\n" + osVerStr;
    if (DlBlp5(stationType)) View.ShowCompileResults(currStation, results);
    else View.Message(DlFc("COMPILE_RESULTS", "Compile Results") + "\r\n" + results, TDownloadBox::Plain);
    View.CloseWindow();
}

void TDownloadLogic::FileManagerError(std::int32_t code, const std::string& text) {
    EndActivity();
    View.Message(code == 5 ? DlText("BADLEVEL", "The file cannot be sent to the logger. The user account does not "
                                                "have the proper security level.")
                           : text,
                 TDownloadBox::Error);
}

void TDownloadLogic::OSVersionGotten(std::uint32_t outcome, const std::vector<std::string>& values) {
    osVerStr.clear();
    if (outcome != 1) return;
    osVerStr = DlFc("OSVERERSION", "OS Version: ");
    for (const std::string& v : values) {
        if (v == std::string(1, '\0')) break;
        osVerStr += v;
    }
}

void TDownloadLogic::ConnectionClosed(std::uint32_t reason) {
    if (reason == 9) return;
    View.Message(DlText("SVRCONNLOST", "The connection with the communications server has been lost."),
                 TDownloadBox::Plain);
    View.CloseWindow();
}

}  // namespace quorvel
