// What the file control window does when the user sends, retrieves, views,
// deletes, renames or moves files, formats a drive, stops a program or
// changes its run options: each operation is a short sequence of file
// manager commands whose acknowledgements drive the next step. The window
// gives the controller its file manager (iFileControlPort) and its dialogs
// (TFileControlUi) and passes the file manager's events to the On...
// methods; the controller holds no widgets.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

struct TFcFileInfo {
    std::string name;
    bool runNow = false, runOnStart = false, readOnly = false, paused = false;
    std::uint32_t size = 0;
};

// The file manager as the operations use it, for one station.
class iFileControlPort {
public:
    virtual ~iFileControlPort() = default;
    virtual bool UpdateFilesList() = 0;
    virtual bool SendFile(const std::string& device, const std::string& path) = 0;
    virtual bool CancelSend() = 0;
    virtual bool RetrieveFile(const std::string& device, const std::string& name, const std::string& dest) = 0;
    virtual bool CancelFileRetrieve() = 0;
    virtual bool ChangeFileAttribute(const std::string& device, std::uint32_t action, const std::string& name) = 0;
    virtual bool DeleteFile(const std::string& device, const std::string& name) = 0;
    virtual bool RenameFile(const std::string& device1, const std::string& name1, const std::string& device2,
                            const std::string& name2) = 0;
    virtual bool FormatDevice(const std::string& device) = 0;
    virtual bool StopProgram(std::uint32_t action) = 0;
    virtual bool PauseProgram(bool paused) = 0;
    virtual std::vector<TFcFileInfo> Files(const std::string& device) const = 0;
    virtual bool HasCard() const = 0;
    virtual std::string RunningProgram() const = 0;
};

class TFileManager;

// The port over the file manager for one station.
class TFileManagerPort : public iFileControlPort {
public:
    TFileManagerPort(TFileManager& fm, std::string station) : FFm(fm), FStation(std::move(station)) {}
    bool UpdateFilesList() override;
    bool SendFile(const std::string& device, const std::string& path) override;
    bool CancelSend() override;
    bool RetrieveFile(const std::string& device, const std::string& name, const std::string& dest) override;
    bool CancelFileRetrieve() override;
    bool ChangeFileAttribute(const std::string& device, std::uint32_t action, const std::string& name) override;
    bool DeleteFile(const std::string& device, const std::string& name) override;
    bool RenameFile(const std::string& device1, const std::string& name1, const std::string& device2,
                    const std::string& name2) override;
    bool FormatDevice(const std::string& device) override;
    bool StopProgram(std::uint32_t action) override;
    bool PauseProgram(bool paused) override;
    std::vector<TFcFileInfo> Files(const std::string& device) const override;
    bool HasCard() const override;
    std::string RunningProgram() const override;

private:
    TFileManager& FFm;
    std::string FStation;
};

enum class TFcButtons { YesNo, OkCancel, YesNoCancel, YesNoCancelYesToAll };
enum class TFcAnswer { Yes, No, Cancel, YesToAll, Ok };

struct TFcRunChoice {
    int Action = -1;
    bool RunOnPowerUp = false;
    std::string MsgStr;
};
struct TFcStopChoice {
    bool EraseFiles = false;
    bool ClearPowerUp = false;
};
struct TFcRestartChoice {
    int Action = -1;
    std::string ProgramName;
    bool RunOnStart = false;
};

// The window's side: questions, messages, the status text, the cursor, the
// activity window, the file and option dialogs, and what lies outside the
// file manager (network lock, table-definition update).
struct TFileControlUi {
    std::function<TFcAnswer(const std::string& text, const std::string& caption, TFcButtons buttons)> Ask;
    std::function<void(const std::string& text)> ShowError, ShowMessage, SetStatus;
    std::function<void(bool busy)> Hourglass;
    std::function<void(const std::string& title, const std::string& text, bool cancellable, bool toLogger,
                       bool gauge)>
        ActivityOpen;
    std::function<void()> ActivityClose;
    std::function<bool()> ActivityVisible;
    std::function<void(const std::string& text)> ActivityText;
    // done of total (total 0: no gauge), the progress text, and the rate and time texts.
    std::function<void(std::uint64_t done, std::uint64_t total, const std::string& text)> ActivityProgress;
    std::function<std::function<void()>*()> ActivityCancel;  // where the cancel action is bound
    std::function<std::vector<std::string>()> ChooseFilesToSend;
    std::function<std::optional<std::string>(const std::string& name)> ChooseSaveFile;
    std::function<std::optional<std::string>()> ChooseFolder;  // ends with a separator
    std::function<std::optional<TFcRunChoice>(const std::string& name, const std::string& running, bool runNow,
                                              bool runOnPowerUp, bool cardOpts, bool sending)>
        RunOptions;
    std::function<std::optional<TFcStopChoice>(const std::string& running)> StopOptions;
    std::function<std::optional<TFcRestartChoice>(const std::string& name, bool runOnStart)> RestartOptions;
    std::function<bool(const std::string& path)> FileExists;
    std::function<std::uint64_t(const std::string& path)> FileSize;
    // Shows a retrieved file as a document: never runs it.
    std::function<void(const std::string& path, bool image)> ViewDocument;
    std::function<void()> LockNetwork, UpdateTableDefs, ProgramChanging;
    std::function<void(bool on)> SetChangingRunOptions;
    std::function<std::int64_t()> NowMs;
};

// A text of the file control window and its operations: the key's
// translation in group "FileControlForm", else the English text.
std::string FcText(std::string_view key, const std::string& english);

// The question asked before the selected files are deleted.
std::string FcConfirmDeleteText();

// Columns of the reason texts by acknowledgement.
enum class TFcReply { SendAck, SendStatus, Receive, Delete, Control };
// The reason text of an outcome in an acknowledgement; empty when it has none.
std::string FcReasonText(TFcReply reply, std::uint32_t outcome, const std::string& device);
// True for a program file (".qpa", ".qpaw", ".qpg", ".qph", ".qpd", ".dld", ".qpc", ".qpf", ".qpe", ".qpmnv").
bool FcIsProgramFile(const std::string& name);
// A name the logger reported that is safe as a local file name: no folder
// part, no "." or "..", no control characters.
bool FcSafeLocalName(const std::string& name);
// A byte count as the device list shows it: "%.2n " with "KB" up to
// 1,000,000, "MB" up to 1,000,000,000, else "GB" (units of 1000).
std::string FcSizeText(std::uint64_t bytes);
// A file's "Size" cell: "%n KB" of size / 1000, empty for 0.
std::string FcFileSizeCell(std::uint32_t bytes);
// The temporary copies the View command opens as images.
bool FcIsImageFile(const std::string& name);

class TFileControlOps {
public:
    TFileControlOps(iFileControlPort& port, TFileControlUi ui, std::int32_t devType, bool fullFileInfo);

    // ---- the window's state the operations read -----------------------------------
    std::string currDevice = "CPU";
    std::vector<std::string> Selected;   // selected file names of currDevice in list order
    bool RunOnSend = true;                // "Set Run Options on Send"
    std::string TempFolder;               // the view's temporary folder, ending with a separator
    std::string WorkDir;

    // ---- entry points ------------------------------------------------------------------------
    void Send();                          // the Send button: asks for the files
    void SendFiles(const std::vector<std::string>& paths);   // dropped files, or chosen ones
    void Retrieve();
    void View();
    void DeleteSelection();
    // An in-place edit; false when the old name was restored.
    bool RenameInPlace(const std::string& oldName, const std::string& newName);
    void MoveToDevice(const std::string& target);
    void Format();
    void StopProgram();
    void RunOptions();

    // ---- file manager events ------------------------------------------------------------------
    // Returns true when the report was taken by the card-file step and the
    // window's own handling is to be skipped.
    bool OnFilesUpdated(std::uint32_t outcome);
    void OnFileSent(std::uint32_t outcome);
    void OnSendingFile(std::uint32_t outcome, std::uint32_t bytes);
    void OnFileReceived(std::uint32_t outcome, std::uint32_t bytes);
    void OnFileDeleted(std::uint32_t outcome);
    void OnProgramStopped(std::uint32_t outcome);
    void OnDiscFormated(std::uint32_t outcome);
    void OnAttributesChanged(std::uint32_t outcome);
    void OnTablesUpdated();

    // After a successful refresh: the run option of a file that was sent.
    void ApplyPendingRunOption();

    // ---- state (read by the window and the tests) ----------------------------------------------
    int sendingAction = -1;
    std::string programFileName;
    bool isOBJ = false;
    std::uint64_t fileSize = 1, bytesSent = 0;
    std::int64_t StartTime = 0;
    std::string viewFileName, formatDeviceName, currFileName, fileToChange, retrieveFolder;
    bool stopAndFormat = false, clearPowerUp = false, sendTheFile = false, stopOnStart = false;
    bool ShowCompileResults = false, OperationPending = false;
    int currAction = -1;
    std::string ProgToRunOnStart = "No Program";
    std::vector<std::string> filesToSend, filesToRetrieve, filesToDelete;
    std::string compResults;
    std::string osVerStr;  // "OS Version: " and the logger's version, empty until known

private:
    void StartSend();
    void SendOneFile(const std::string& path);
    void StartRetrieve(const std::string& name, const std::string& destination);
    void ChangeRunOptions(const std::string& file, int action);
    void SendRunCommand(const std::string& file, int action);
    void CardFilesListed(std::uint32_t outcome);
    void FormatNow(bool asError);
    void StopForFormat();
    void Busy(const std::string& status);
    void Idle();
    void Changing(bool on);
    std::string SelectedProgram() const;
    std::optional<TFcFileInfo> FileInfo(const std::string& name) const;
    std::uint32_t ReportedSize(const std::string& name) const;

    iFileControlPort& FPort;
    TFileControlUi FUi;
    std::int32_t FDevType;
    bool FFullFileInfo;
    bool FCardFilesRoute = false;
    std::uint32_t FRetrieveTotal = 0;
};

}  // namespace quorvel
