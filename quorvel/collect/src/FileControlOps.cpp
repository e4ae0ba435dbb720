#include "quorvel/collect/FileControlOps.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/collect/FileManager.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/StringLoader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace quorvel {

namespace {

const char* const kFcProgramExtensions[] = {".qpa", ".qpaw", ".qpg", ".qph", ".qpd",
                                            ".dld", ".qpc", ".qpf", ".qpe", ".qpmnv"};
std::string FcConfirmText() { return FcText("CONFIRMACTION", "Confirm Action"); }
std::string FcSelectFileText() { return FcText("SELECTFILE", "Please select a file."); }
std::string FcToProceedText() { return FcText("TOPROCEED", "Are you sure you want to proceed?"); }
const char* const kFcSendFailed = "Attempt to send the file to the station has failed. ";
std::string FcSendFailedText() { return FcText("SENDFAILED", kFcSendFailed); }
std::string FcStoppingText() { return FcText("STOPPINGPROGRAM", "Stopping the running program"); }
std::string FcChangingText() { return FcText("CHANGINGATTRIBUTE", "Changing the file's run options"); }
std::string FcFormatFailedText() { return FcText("FORMATFAILED", "The attempt to format the device has failed."); }

std::string FcExtension(const std::string& name) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || name.find_first_of("/\\", dot) != std::string::npos) return {};
    return name.substr(dot);
}

std::string FcBaseName(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string FcFolder(const std::string& path) {
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string FcReplace(std::string text, const std::string& value) {
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

bool FcRunCommand(int action) { return action == 1 || action == 10 || action == 13 || action == 14; }

std::string FcTime(std::int64_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace

std::string FcText(std::string_view key, const std::string& english) {
    return GetTranslatedString(key, "FileControlForm", english);
}

std::string FcConfirmDeleteText() {
    return FcText("CONFIRMDELETE",
                  "This action will delete the selected file(s)\rfrom the station. Do you wish to proceed?");
}

std::string FcReasonText(TFcReply reply, std::uint32_t outcome, const std::string& device) {
    struct Row {
        const char* key;
        const char* text;
        std::uint32_t codes[5][2];  // by reply: up to two outcomes, 0 for none
    };
    static const Row rows[] = {
        {"COMM_DISABLED", "Communications are disabled", {{0, 0}, {0, 0}, {3, 0}, {3, 0}, {3, 0}}},
        {"COMMLINKFAILED", "The communication link with the station failed", {{2, 0}, {3, 0}, {4, 0}, {2, 0}, {2, 0}}},
        {"PERMISSIONDENIED", "Permission was denied by the station.", {{0, 0}, {4, 0}, {5, 0}, {4, 0}, {4, 0}}},
        {"NORESOURCE", "The datalogger does not have the resources to receive the file.", {{0, 0}, {5, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"NOFILENAME", "No file name was specified", {{3, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"OPENFAILED", "The file name is not valid. It may be too long or\rcontains an invalid character. Please check the file "
         "name and try again.",
         {{4, 0}, {6, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"BADFILENAME", "The file name was not valid. Please check the name and try again.", {{0, 0}, {0, 0}, {6, 0}, {6, 0}, {6, 0}}},
        {"CPUISFULL", "The %s device is out of space.  Please delete some files and try again.",
         {{0, 0}, {0, 0}, {0, 0}, {5, 0}, {5, 0}}},
        {"BADTRANSNUM", "The transaction number used was not valid.", {{0, 0}, {0, 0}, {8, 0}, {7, 0}, {7, 0}}},
        {"STATION_LOCKED", "The station is locked by another client.", {{5, 0}, {0, 0}, {0, 0}, {9, 10}, {9, 10}}},
        {"ROOTISFULL", "The memory used to manage the file names is full.", {{0, 0}, {7, 0}, {0, 0}, {0, 0}, {11, 0}}},
    };
    const auto column = static_cast<std::size_t>(reply);
    for (const Row& r : rows)
        for (std::uint32_t code : r.codes[column])
            if (code != 0 && code == outcome) return FcReplace(FcText(r.key, r.text), device);
    return {};
}

bool FcIsProgramFile(const std::string& name) {
    const std::string ext = text::fold(FcExtension(name));
    return std::any_of(std::begin(kFcProgramExtensions), std::end(kFcProgramExtensions),
                       [&](const char* e) { return ext == e; });
}

bool FcSafeLocalName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char ch) {
        return ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 32 || ch == 127;
    });
}

std::string FcSizeText(std::uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    if (bytes <= 1000000) return FormatNumber("%.2n ", n / 1000.0) + FcText("KILABYTE", "KB");
    if (bytes <= 1000000000) return FormatNumber("%.2n ", n / 1000000.0) + FcText("MEGABYTE", "MB");
    return FormatNumber("%.2n ", n / 1000000000.0) + FcText("GIGABYTE", "GB");
}

std::string FcFileSizeCell(std::uint32_t bytes) {
    return bytes == 0 ? std::string()
                      : FormatNumber("%n ", static_cast<double>(bytes) / 1000.0) + FcText("KBYTES", " KB");
}

bool FcIsImageFile(const std::string& name) {
    const std::string ext = FcExtension(name);
    return ext == ".jpg" || ext == ".png" || ext == ".bmp" || ext == ".jpeg";
}

// ---- the file manager as a port -------------------------------------------------------------------

bool TFileManagerPort::UpdateFilesList() { return FFm.UpdateFilesList(FStation); }
bool TFileManagerPort::SendFile(const std::string& device, const std::string& path) {
    return FFm.SendFile(FStation, device, path);
}
bool TFileManagerPort::CancelSend() { return FFm.CancelSend(FStation); }
bool TFileManagerPort::RetrieveFile(const std::string& device, const std::string& name, const std::string& dest) {
    return FFm.RetrieveFile(FStation, device, name, dest);
}
bool TFileManagerPort::CancelFileRetrieve() { return FFm.CancelFileRetrieve(FStation); }
bool TFileManagerPort::ChangeFileAttribute(const std::string& device, std::uint32_t action, const std::string& name) {
    return FFm.ChangeFileAttribute(FStation, device, action, name);
}
bool TFileManagerPort::DeleteFile(const std::string& device, const std::string& name) {
    return FFm.DeleteFile(FStation, device, name);
}
bool TFileManagerPort::RenameFile(const std::string& device1, const std::string& name1, const std::string& device2,
                                  const std::string& name2) {
    return FFm.RenameFile(FStation, device1, name1, device2, name2);
}
bool TFileManagerPort::FormatDevice(const std::string& device) { return FFm.FormatDevice(FStation, device); }
bool TFileManagerPort::StopProgram(std::uint32_t action) { return FFm.StopProgram(FStation, action); }
bool TFileManagerPort::PauseProgram(bool paused) { return FFm.PauseProgram(FStation, paused); }
bool TFileManagerPort::HasCard() const { return FFm.HasCard(FStation); }
std::string TFileManagerPort::RunningProgram() const { return FFm.RunningProgram; }

std::vector<TFcFileInfo> TFileManagerPort::Files(const std::string& device) const {
    std::vector<TFcFileInfo> out;
    const auto* station = FFm.FindStation(FStation);
    if (!station) return out;
    for (auto& f : station->Files) {
        if (f->Name.empty() || !text::same(f->Device, device)) continue;
        out.push_back({f->Name, f->RunNow, f->RunOnStart, f->Read_Only, f->Paused, f->FileSize});
    }
    return out;
}

TFileControlOps::TFileControlOps(iFileControlPort& port, TFileControlUi ui, std::int32_t devType, bool fullFileInfo)
    : FPort(port), FUi(std::move(ui)), FDevType(devType), FFullFileInfo(fullFileInfo) {}

// ---- helpers --------------------------------------------------------------------------------------

void TFileControlOps::Busy(const std::string& status) {
    if (FUi.SetStatus) FUi.SetStatus(status);
    if (FUi.Hourglass) FUi.Hourglass(true);
}

void TFileControlOps::Idle() {
    if (FUi.Hourglass) FUi.Hourglass(false);
}

void TFileControlOps::Changing(bool on) {
    if (FUi.SetChangingRunOptions) FUi.SetChangingRunOptions(on);
}

std::optional<TFcFileInfo> TFileControlOps::FileInfo(const std::string& name) const {
    for (auto& f : FPort.Files(currDevice))
        if (f.name == name) return f;
    return std::nullopt;
}

std::uint32_t TFileControlOps::ReportedSize(const std::string& name) const {
    auto f = FileInfo(name);
    return f ? f->size : 0;
}

std::string TFileControlOps::SelectedProgram() const {
    for (auto& s : Selected)
        if (FcIsProgramFile(s)) return s;
    return {};
}

// ---- send ---------------------------------------------------------------------------------------------

void TFileControlOps::Send() {
    OperationPending = true;
    std::vector<std::string> chosen = FUi.ChooseFilesToSend ? FUi.ChooseFilesToSend() : std::vector<std::string>{};
    if (!chosen.empty()) {
        WorkDir = FcFolder(chosen.front());
        SendFiles(chosen);
    }
    OperationPending = false;
}

void TFileControlOps::SendFiles(const std::vector<std::string>& paths) {
    filesToSend = paths;
    StartSend();
}

void TFileControlOps::StartSend() {
    filesToSend.erase(std::remove_if(filesToSend.begin(), filesToSend.end(),
                                     [&](const std::string& p) { return FUi.FileExists && !FUi.FileExists(p); }),
                      filesToSend.end());
    bool declined = false;
    isOBJ = false;  // an image declined before must not load with a later plain send
    if (RunOnSend && filesToSend.size() == 1) {
        const std::string name = FcBaseName(filesToSend.front());
        if (!FcIsProgramFile(name)) {
            isOBJ = text::fold(FcExtension(name)) == ".obj";
            if (isOBJ) {
                const std::string warning =
                    FDevType == 64
                        ? GetTranslatedString("LX122OBJWARNING", "ResourceStrings",
                          "The station will take a few minutes to compile the Operating System.\rNote: This action "
                          "WILL erase all final storage data.  Please ensure\rall data is collected before "
                          "proceeding. The OS load operation may\rrequire you to reconfigure the communication "
                          "settings of the device.\rTurning the station off during this process WILL lead to an "
                          "unstable state.\r              Do you wish to proceed with sending the file?")
                        : GetTranslatedString("OBJWARNING", "ResourceStrings",
                          "The station will take a few minutes to compile the Operating System.\rThis may reset many "
                          "of your station's settings, resulting in\rcommunication problems. This may require you "
                          "to reconfigure your\rcommunication settings. Turning the station off during this "
                          "process\rWILL lead to an unstable state.\r              Do you wish to proceed with "
                          "sending the file?");
                declined = !FUi.Ask || FUi.Ask(warning, GetTranslatedString("CAUTION", "ResourceStrings", "CAUTION"),
                                               TFcButtons::OkCancel) != TFcAnswer::Ok;
            }
            sendingAction = -1;
        } else {
            // A program about to be sent starts with run now and run on power-up checked.
            auto choice = FUi.RunOptions
                              ? FUi.RunOptions(name, FPort.RunningProgram(), true, true, FPort.HasCard(), true)
                              : std::nullopt;
            if (choice) {
                sendingAction = choice->Action;
                programFileName = name;
            } else {
                declined = true;
            }
            isOBJ = false;
        }
    }
    if (!declined && !filesToSend.empty()) SendOneFile(filesToSend.front());
}

void TFileControlOps::SendOneFile(const std::string& path) {
    if (!FPort.SendFile(currDevice, path)) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcSendFailedText());
        return;
    }
    Busy(FcText("SENDINGFILE", "Sending the file(s) to the selected device"));
    if (FUi.LockNetwork) FUi.LockNetwork();
    fileSize = FUi.FileSize ? std::max<std::uint64_t>(FUi.FileSize(path), 1) : 1;
    compResults.clear();
    if (FUi.ActivityCancel)
        if (auto* slot = FUi.ActivityCancel()) *slot = [this] {
            FPort.CancelSend();
            filesToSend.clear();
        };
    if (FUi.ActivityOpen)
        FUi.ActivityOpen(FcText("FILESEND", "Sending File"),
                         FcReplace(FcText("SEND_FILE", "Sending %s to the station"), FcBaseName(path)), true, true, true);
}

void TFileControlOps::OnFileSent(std::uint32_t outcome) {
    if (outcome <= 1) return;
    filesToSend.clear();
    if (FUi.ActivityClose) FUi.ActivityClose();
    Idle();
    const std::string reason = FcReasonText(TFcReply::SendAck, outcome, currDevice);
    if (!reason.empty() && FUi.ShowError) FUi.ShowError(FcSendFailedText() + reason);
}

void TFileControlOps::OnSendingFile(std::uint32_t outcome, std::uint32_t bytes) {
    const std::string reason = FcReasonText(TFcReply::SendStatus, outcome, currDevice);
    if (!reason.empty()) {
        if (FUi.ShowError) FUi.ShowError(FcSendFailedText() + reason);
        filesToSend.clear();
        if (FUi.ActivityClose) FUi.ActivityClose();
        Idle();
        return;
    }
    if (outcome != 1) {
        if (FUi.ActivityProgress)
            FUi.ActivityProgress(bytes, fileSize, std::to_string(bytes) + FcText("BYTESTRANSFERED", " bytes have been transferred"));
        return;
    }
    if (isOBJ) {
        const std::string name = filesToSend.empty() ? std::string() : FcBaseName(filesToSend.front());
        if (FPort.ChangeFileAttribute(currDevice, fcRunAndPowerUp, name)) {
            if (FUi.ActivityOpen)
                FUi.ActivityOpen(FcText("FILESEND", "Sending File"),
                                 FcText("OBJWAIT", "Please wait while the operating system is loaded by the device."),
                                 false, true, false);
        } else {
            if (FUi.ActivityClose) FUi.ActivityClose();
            Idle();
            if (FUi.ShowMessage) FUi.ShowMessage("Failed to send the operating system to the device.");
        }
        isOBJ = false;
        return;
    }
    ShowCompileResults = FcRunCommand(sendingAction);
    if (!filesToSend.empty()) filesToSend.erase(filesToSend.begin());
    if (!filesToSend.empty()) {
        SendOneFile(filesToSend.front());
    } else if (!ShowCompileResults) {
        if (FUi.ActivityClose) FUi.ActivityClose();
        Idle();
    }
}

void TFileControlOps::ApplyPendingRunOption() {
    if (sendingAction == -1) {
        Changing(false);
        if (ProgToRunOnStart != "No Program") {
            ChangeRunOptions(ProgToRunOnStart, 2);
            ProgToRunOnStart = "No Program";
        }
        return;
    }
    const int action = sendingAction;
    const std::string file = programFileName;
    sendingAction = -1;
    programFileName.clear();
    ChangeRunOptions(file, action);
    ShowCompileResults = true;
}

// ---- retrieve and view -----------------------------------------------------------------------------

void TFileControlOps::Retrieve() {
    bytesSent = 0;
    filesToRetrieve = Selected;
    if (filesToRetrieve.empty()) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcSelectFileText());
        return;
    }
    for (const std::string& name : filesToRetrieve) {
        if (!FcSafeLocalName(name)) {
            if (FUi.ShowError)
                FUi.ShowError("The file name \"" + name + "\" reported by the station cannot be used as a local "
                              "file name.");
            filesToRetrieve.clear();
            return;
        }
    }
    OperationPending = true;
    const auto overwrite = [](const std::string& dest) {
        return FcReplace(FcText("OVERWRITEDATA", "The file %s already exists. This action will overwrite that file."),
                         dest) +
               "\r" + FcToProceedText();
    };
    if (filesToRetrieve.size() == 1) {
        auto dest = FUi.ChooseSaveFile ? FUi.ChooseSaveFile(filesToRetrieve.front()) : std::nullopt;
        if (dest) {
            WorkDir = FcFolder(*dest);
            retrieveFolder = WorkDir;
            const bool exists = FUi.FileExists && FUi.FileExists(*dest);
            if (!exists || (FUi.Ask && FUi.Ask(overwrite(*dest), FcConfirmText(), TFcButtons::YesNoCancel) == TFcAnswer::Yes)) {
                StartTime = FUi.NowMs ? FUi.NowMs() : 0;
                StartRetrieve(filesToRetrieve.front(), *dest);
            }
        }
    } else {
        auto folder = FUi.ChooseFolder ? FUi.ChooseFolder() : std::nullopt;
        if (folder) {
            WorkDir = *folder;
            retrieveFolder = *folder;
            bool asking = true;
            for (std::size_t i = filesToRetrieve.size(); asking && i-- > 0;) {
                const std::string dest = *folder + filesToRetrieve[i];
                if (!FUi.FileExists || !FUi.FileExists(dest)) continue;
                const TFcAnswer a = FUi.Ask ? FUi.Ask(overwrite(dest), FcConfirmText(), TFcButtons::YesNoCancelYesToAll)
                                            : TFcAnswer::Cancel;
                if (a == TFcAnswer::Cancel) {
                    filesToRetrieve.clear();
                    asking = false;
                } else if (a == TFcAnswer::No) {
                    filesToRetrieve.erase(filesToRetrieve.begin() + static_cast<std::ptrdiff_t>(i));
                } else if (a == TFcAnswer::YesToAll) {
                    asking = false;
                }
            }
            if (!filesToRetrieve.empty()) {
                StartTime = FUi.NowMs ? FUi.NowMs() : 0;
                StartRetrieve(filesToRetrieve.front(), *folder + filesToRetrieve.front());
            }
        }
    }
    OperationPending = false;
}

void TFileControlOps::View() {
    if (Selected.empty()) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcSelectFileText());
        return;
    }
    const std::string name = Selected.front();
    if (!FcSafeLocalName(name)) {
        if (FUi.ShowError)
            FUi.ShowError("The file name \"" + name + "\" reported by the station cannot be used as a local file "
                          "name.");
        return;
    }
    viewFileName = name;
    filesToRetrieve = {name};
    retrieveFolder = TempFolder;
    StartTime = FUi.NowMs ? FUi.NowMs() : 0;
    StartRetrieve(name, TempFolder + name);
}

void TFileControlOps::StartRetrieve(const std::string& name, const std::string& destination) {
    bytesSent = 0;
    if (!FPort.RetrieveFile(currDevice, name, destination)) {
        if (FUi.ShowError) FUi.ShowError(FcReplace(FcText("FILERETRIEVALFAILED", "Failed to retrieve the file %s"), name));
        return;
    }
    FRetrieveTotal = ReportedSize(name);
    Busy(FcText("RETRIEVINGFILE", "Retrieving the file from the logger"));
    if (FUi.ActivityCancel)
        if (auto* slot = FUi.ActivityCancel()) *slot = [this] { FPort.CancelFileRetrieve(); };
    if (FUi.ActivityOpen)
        FUi.ActivityOpen(FcText("FILERETRIEVAL", "File Retrieval"),
                         FcReplace(FcText("RETRIEVEINGTHEFILE", "Retrieving the file %s"), name), true, false,
                         FRetrieveTotal != 0);
}

void TFileControlOps::OnFileReceived(std::uint32_t outcome, std::uint32_t bytes) {
    const std::string head = filesToRetrieve.empty() ? std::string() : filesToRetrieve.front();
    if (outcome > 2) {
        Idle();
        if (FUi.SetStatus) FUi.SetStatus("");
        if (FUi.ActivityClose) FUi.ActivityClose();
        Changing(false);
        const std::string reason = FcReasonText(TFcReply::Receive, outcome, currDevice);
        if (!reason.empty() && FUi.ShowError)
            FUi.ShowError(
                FcReplace(FcText("RETRIEVALFALIED", "The attempt to retrieve the file %s has failed. "), head) + reason);
        viewFileName.clear();
        return;
    }
    if (outcome == 1) {
        if (!filesToRetrieve.empty()) filesToRetrieve.erase(filesToRetrieve.begin());
        if (filesToRetrieve.empty()) {
            Idle();
            Changing(false);
            if (FUi.SetStatus) FUi.SetStatus("");
            if (FUi.ActivityClose) FUi.ActivityClose();
            if (!viewFileName.empty()) {
                const std::string path = TempFolder + viewFileName;
                if ((!FUi.FileExists || FUi.FileExists(path)) && FUi.ViewDocument)
                    FUi.ViewDocument(path, FcIsImageFile(viewFileName));
                viewFileName.clear();
            }
        } else {
            StartRetrieve(filesToRetrieve.front(), retrieveFolder + filesToRetrieve.front());
        }
        return;
    }
    bytesSent += bytes;
    const std::int64_t elapsedMs = (FUi.NowMs ? FUi.NowMs() : 0) - StartTime;
    std::int64_t seconds = elapsedMs / 1000 % 86400;
    const std::int64_t rate = static_cast<std::int64_t>(bytesSent) / (seconds == 0 ? 1 : seconds);
    std::string text;
    if (FRetrieveTotal > 0) {
        text = FcText("TRANSPROG", "%d out of %d bytes have been transferred");
        for (const std::uint64_t n : {bytesSent, std::uint64_t{FRetrieveTotal}}) {
            const auto at = text.find("%d");
            if (at != std::string::npos) text.replace(at, 2, std::to_string(n));
        }
    } else {
        text = std::to_string(bytesSent) + FcText("BYTESTRANSFERED", " bytes have been transferred");
    }
    text += "\n" + std::to_string(rate) + " bytes per second, " + FcTime(seconds);
    if (FRetrieveTotal > 0 && rate > 0 && FRetrieveTotal > bytesSent)
        text += ", " + FcTime(static_cast<std::int64_t>(FRetrieveTotal - bytesSent) / rate) + " remaining";
    if (FUi.ActivityProgress) FUi.ActivityProgress(bytesSent, FRetrieveTotal, text);
}

// ---- delete ----------------------------------------------------------------------------------------------

void TFileControlOps::DeleteSelection() {
    filesToDelete.clear();
    stopOnStart = false;
    bool running = false;
    for (const std::string& name : Selected) {
        if (std::find(filesToDelete.begin(), filesToDelete.end(), name) == filesToDelete.end())
            filesToDelete.push_back(name);
        auto info = FileInfo(name);
        if (info && info->runNow) running = true;
        if (info && info->runOnStart && !info->runNow) stopOnStart = true;
    }
    if (filesToDelete.empty()) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcSelectFileText());
        return;
    }
    const auto yes = [&](const std::string& text) {
        return FUi.Ask && FUi.Ask(text, FcConfirmText(), TFcButtons::YesNo) == TFcAnswer::Yes;
    };
    if (!yes(FcConfirmDeleteText())) {
        filesToDelete.clear();
        return;
    }
    if (running) {
        if (!yes(FcText("CONFIRMSTOP", "The program execution will stop immediately. Any data\r   files associated with "
                                       "the program may be erased.\r          Are you sure that you wish to proceed?"))) {
            filesToDelete.clear();
            return;
        }
        FPort.StopProgram(fcStop);
        Busy(FcStoppingText());
        Changing(true);
        if (FUi.LockNetwork) FUi.LockNetwork();
    } else if (stopOnStart) {
        stopOnStart = false;
        if (!yes(FcText("LOSEPOWERUP", "The \"Run On Power-up\" file will be lost. There will not be a program that "
                                       "is\rset to run if power is cycled on the datalogger. Do you wish to proceed?"))) {
            filesToDelete.clear();
            return;
        }
        FPort.ChangeFileAttribute(currDevice, fcSetPowerUp, "");
        Busy(FcChangingText());
        Changing(true);
        if (FUi.LockNetwork) FUi.LockNetwork();
    } else {
        FPort.DeleteFile(currDevice, filesToDelete.front());
        Busy(FcText("DELETINGFILE", "Deleting the selected file"));
        if (FUi.LockNetwork) FUi.LockNetwork();
    }
}

void TFileControlOps::OnProgramStopped(std::uint32_t outcome) {
    if (!formatDeviceName.empty()) {
        FormatNow(true);
        return;
    }
    if (outcome != 1 && !sendTheFile && FUi.ShowError) FUi.ShowError(FcText("STOPPROGRAMFAILED", "The attempt to stop the program has failed."));
    FPort.UpdateFilesList();
    Changing(false);
    if (stopOnStart) {
        FPort.ChangeFileAttribute(currDevice, fcSetPowerUp, "");
        stopOnStart = false;
    } else if (!sendTheFile && !filesToDelete.empty()) {
        FPort.DeleteFile(currDevice, filesToDelete.front());
    }
}

void TFileControlOps::OnFileDeleted(std::uint32_t outcome) {
    if (outcome > 1) {
        const std::string head = filesToDelete.empty() ? std::string() : filesToDelete.front();
        if (FUi.ShowError)
            FUi.ShowError(FcReplace(FcText("DELETEFAILED", "The attempt to delete the file %s has failed. "), head) +
                          FcReasonText(TFcReply::Delete, outcome, currDevice));
        filesToDelete.clear();
    }
    if (!filesToDelete.empty()) filesToDelete.erase(filesToDelete.begin());
    if (!filesToDelete.empty()) {
        FPort.DeleteFile(sendTheFile ? "CRD" : currDevice, filesToDelete.front());
    } else if (sendTheFile) {
        SendRunCommand(fileToChange, currAction);
        sendTheFile = false;
    } else {
        FPort.UpdateFilesList();
    }
}

// ---- rename and move -----------------------------------------------------------------------------------

bool TFileControlOps::RenameInPlace(const std::string& oldName, const std::string& newName) {
    bool unique = !newName.empty() && newName != oldName;
    for (auto& f : FPort.Files(currDevice))
        if (text::same(f.name, newName)) unique = false;
    if (!unique) {
        if (FUi.ShowMessage)
            FUi.ShowMessage("Unable to rename the file because the name is not unique. Please try again.");
        return false;
    }
    return FPort.RenameFile(currDevice, newName, currDevice, oldName);
}

void TFileControlOps::MoveToDevice(const std::string& target) {
    const std::string program = SelectedProgram();
    if (!FFullFileInfo || target == currDevice || program.empty()) return;
    FPort.RenameFile(target, program, currDevice, program);
    currDevice = target;
}

// ---- format -----------------------------------------------------------------------------------------------

void TFileControlOps::FormatNow(bool asError) {
    if (FPort.FormatDevice(currDevice + ":")) {
        Busy(FcText("FORMATTINGDEVICE", "Formatting the selected device"));
        if (FUi.LockNetwork) FUi.LockNetwork();
    } else if (asError ? static_cast<bool>(FUi.ShowError) : static_cast<bool>(FUi.ShowMessage)) {
        (asError ? FUi.ShowError : FUi.ShowMessage)(FcFormatFailedText());
    }
}

void TFileControlOps::StopForFormat() {
    FPort.StopProgram(fcStop);
    Busy(FcStoppingText());
}

void TFileControlOps::Format() {
    OperationPending = true;
    const std::string question =
        FcReplace(FcText("ERASEALL", "This action will erase all of the data on the %s.\r"), currDevice) + FcToProceedText();
    if (!FUi.Ask || FUi.Ask(question, FcConfirmText(), TFcButtons::YesNo) != TFcAnswer::Yes) {
        OperationPending = false;
        return;
    }
    bool running = false, powerup = false;
    for (auto& f : FPort.Files(currDevice)) {
        running = running || f.runNow;
        powerup = powerup || f.runOnStart;
    }
    if (running || powerup) {
        const std::string clear = FcText("CLEARALL", "The run options will be cleared before the device can be formatted.") +
                                  "\r" + FcToProceedText();
        if (FUi.Ask(clear, FcConfirmText(), TFcButtons::YesNo) == TFcAnswer::Yes) {
            Changing(true);
            if (powerup) {
                FPort.ChangeFileAttribute(currDevice, fcSetPowerUp, "");
                Busy(FcChangingText());
                stopAndFormat = running;
            } else {
                StopForFormat();
                stopAndFormat = false;
            }
            formatDeviceName = currDevice;
        }
    } else {
        FormatNow(false);
    }
    OperationPending = false;
}

void TFileControlOps::OnDiscFormated(std::uint32_t outcome) {
    if (outcome == 1) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcText("DEVICEFORMATED", "The device has been formatted"));
    } else if (FUi.ShowError) {
        FUi.ShowError(FcFormatFailedText());
    }
    formatDeviceName.clear();
    FPort.UpdateFilesList();
}

// ---- stop program and run options ----------------------------------------------------------------------

void TFileControlOps::StopProgram() {
    OperationPending = true;
    auto choice = FUi.StopOptions ? FUi.StopOptions(FPort.RunningProgram()) : std::nullopt;
    if (choice) {
        std::uint32_t command = fcStop;
        bool go = true;
        if (!FFullFileInfo) {
            if (choice->ClearPowerUp) ProgToRunOnStart.clear();
            command = choice->EraseFiles ? fcStopDeleteData : fcStop;
        } else {
            std::string question;
            if (choice->EraseFiles) {
                question = FPort.HasCard()
                               ? FcText("LOOSECARDNDATA",
                                        "The program execution will stop immediately. All internal\rdata and card data "
                                        "files for the datalogger will be erased.\r              Are you sure that you "
                                        "wish to proceed?")
                               : FcText("LOOSEDATA", "The program execution will stop immediately. All internal data "
                                                     "for the\rdatalogger will be erased. Are you sure that you wish "
                                                     "to proceed?");
                command = choice->ClearPowerUp ? fcRunEraseAndPowerUp : fcRunErase;
            } else {
                question = FcText("KEEPDATA", "The program execution will stop immediately, no data will be lost.\r"
                                              "              Are you sure that you wish to proceed?");
                command = fcPause;
            }
            go = FUi.Ask && FUi.Ask(question, FcText("WARNING", "Warning!"), TFcButtons::YesNo) == TFcAnswer::Yes;
        }
        if (go) {
            const bool sent = command == fcPause ? FPort.PauseProgram(true) : FPort.StopProgram(command);
            if (sent) {
                Busy(FcStoppingText());
                if (FUi.LockNetwork) FUi.LockNetwork();
                Changing(true);
            }
        }
    }
    OperationPending = false;
}

void TFileControlOps::RunOptions() {
    const std::string file = SelectedProgram();
    if (file.empty()) {
        if (FUi.ShowMessage) FUi.ShowMessage(FcSelectFileText());
        return;
    }
    OperationPending = true;
    const auto info = FileInfo(file).value_or(TFcFileInfo{});
    if (info.paused) {
        auto choice = FUi.RestartOptions ? FUi.RestartOptions(file, info.runOnStart) : std::nullopt;
        if (choice) {
            bool go = true;
            if (choice->Action == 13 || choice->Action == 14) {
                const std::string question =
                    FPort.HasCard() ? FcText("LOOSEDARDNDATA2", "All internal data and card data files for this "
                                                                "datalogger will be erased.\r                    Are "
                                                                "you sure that you wish to proceed?")
                                    : FcText("LOOSEDATA2", "All internal data for this datalogger will be erased\r      "
                                                           "Are you sure that you wish to proceed?");
                go = FUi.Ask && FUi.Ask(question, "Warning", TFcButtons::YesNo) == TFcAnswer::Yes;
            }
            if (go) {
                if (choice->RunOnStart != info.runOnStart) ProgToRunOnStart = choice->ProgramName;
                ChangeRunOptions(choice->ProgramName, choice->Action);
                ShowCompileResults = choice->Action == 12 || choice->Action == 13 || choice->Action == 14;
            }
        }
        OperationPending = false;
        return;
    }
    clearPowerUp = false;
    auto choice = FUi.RunOptions
                      ? FUi.RunOptions(file, FPort.RunningProgram(), info.runNow, info.runOnStart, FPort.HasCard(), false)
                      : std::nullopt;
    if (choice) {
        currAction = choice->Action;
        std::string target = file;
        if (currAction != -1) {
            clearPowerUp = info.runOnStart && !choice->RunOnPowerUp;
        } else if (info.runOnStart) {
            currAction = fcSetPowerUp;
            target.clear();
        }
        if (!choice->MsgStr.empty() &&
            (!FUi.Ask || FUi.Ask(choice->MsgStr, FcText("WARNING", "Warning!"), TFcButtons::YesNo) != TFcAnswer::Yes)) {
            ShowCompileResults = false;
            OperationPending = false;
            return;
        }
        if (clearPowerUp) {
            currFileName = file;
            FPort.ChangeFileAttribute(currDevice, fcSetPowerUp, "");
        } else {
            ChangeRunOptions(target, currAction);
        }
        ShowCompileResults = FcRunCommand(currAction);
    }
    OperationPending = false;
}

void TFileControlOps::ChangeRunOptions(const std::string& file, int action) {
    if (action < 0) return;
    if (FUi.ProgramChanging) FUi.ProgramChanging();
    if ((FDevType == 7 || FDevType == 8 || FDevType == 53) && (action == 13 || action == 14)) {
        sendTheFile = true;
        fileToChange = file;
        Changing(true);
        FPort.StopProgram(fcStop);
        FCardFilesRoute = true;
        Busy(GetTranslatedString("STOP_PROGRAM", "DownloadForm", "Attempting to stop the running program"));
        currAction = action == 13 ? 1 : 10;
        return;
    }
    SendRunCommand(file, action);
}

void TFileControlOps::SendRunCommand(const std::string& file, int action) {
    FPort.ChangeFileAttribute(currDevice, static_cast<std::uint32_t>(action), file);
    Busy(FcChangingText());
    Changing(true);
    if (FUi.LockNetwork) FUi.LockNetwork();
    if (FcRunCommand(action)) {
        if (FUi.ActivityText) FUi.ActivityText(FcText("COMPILINGPROG", "Compiling the program."));
        compResults.clear();
    }
}

bool TFileControlOps::OnFilesUpdated(std::uint32_t outcome) {
    if (!FCardFilesRoute) return false;
    FCardFilesRoute = false;
    CardFilesListed(outcome);
    return true;
}

void TFileControlOps::CardFilesListed(std::uint32_t outcome) {
    if (outcome == 1) {
        filesToDelete.clear();
        for (auto& f : FPort.Files("CRD"))
            if (f.name.find(".dat") != std::string::npos) filesToDelete.push_back(f.name);
        if (!filesToDelete.empty()) {
            FPort.DeleteFile("CRD", filesToDelete.front());
            if (FUi.ActivityText) FUi.ActivityText(FcText("DELETINGFILES", "Deleting the files on the card"));
        } else {
            SendRunCommand(fileToChange, currAction);
            sendTheFile = false;
        }
        return;
    }
    // The reasons of a file listing, by outcome 2 to 5.
    static const std::uint32_t asReply[] = {3, 2, 4, 7};
    if (outcome >= 2 && outcome <= 5 && FUi.ShowError)
        FUi.ShowError(GetTranslatedString("SENDFAILED", "DownloadForm", kFcSendFailed) +
                      FcReasonText(TFcReply::Control, asReply[outcome - 2], currDevice));
}

void TFileControlOps::OnAttributesChanged(std::uint32_t outcome) {
    if (stopAndFormat) {
        StopForFormat();
        stopAndFormat = false;
        return;
    }
    if (!formatDeviceName.empty()) {
        FormatNow(true);
        return;
    }
    if (clearPowerUp) {
        clearPowerUp = false;
        ChangeRunOptions(currFileName, currAction);
        return;
    }
    if (FUi.SetStatus) FUi.SetStatus("");
    if (outcome > 1) {
        ShowCompileResults = false;
        if (FUi.ShowError)
            FUi.ShowError(FcText("CHANGEFAILED", "The attempt to change the file attributes has failed. ") +
                          FcReasonText(TFcReply::Control, outcome, currDevice) +
                          (osVerStr.empty() ? std::string() : "\n" + osVerStr));
        Changing(false);
    } else if (ShowCompileResults && FUi.UpdateTableDefs) {
        FUi.UpdateTableDefs();
    }
    if (!filesToDelete.empty()) {
        FPort.DeleteFile(currDevice, filesToDelete.front());
    } else {
        if (FUi.ActivityVisible && FUi.ActivityVisible() && FUi.ActivityClose) FUi.ActivityClose();
        if (FDevType != 64) FPort.UpdateFilesList();
    }
}

void TFileControlOps::OnTablesUpdated() {
    if (FUi.ActivityClose) FUi.ActivityClose();
    Idle();
}

}  // namespace quorvel
