// The program send window without widgets: one send over either route, as
// a controller driven by the events of the station tools, the file manager
// and the data collector. The window gives it its services and its view.
//
// File-control route (BLP5 loggers whose run options are enabled): the file
// goes to "CPU" through the file manager, then one file-control action
// sets its run options and the logger compiles it. Types 7, 8 and 53 erase
// their card themselves first: stop (action 7), delete every "*.dat*" file
// of "CRD", send, and apply 1 or 10. Program-send route (everything else):
// the station tools' program send, after which the server reports the
// compile outcome.
#pragma once

#include "quorvel/client/DeviceSupport.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

class iDownloadServices {
public:
    virtual ~iDownloadServices() = default;
    // Station tools.
    virtual bool SendProgramToStation(const std::string& station, const std::string& file) = 0;
    virtual bool StopProgramSend(const std::string& station) = 0;
    virtual std::string GetCompileResults(const std::string& station) = 0;
    // File manager.
    virtual bool SendFile(const std::string& station, const std::string& device, const std::string& file) = 0;
    virtual bool CancelSend(const std::string& station) = 0;
    virtual bool StopProgram(const std::string& station, std::uint32_t action) = 0;
    virtual bool UpdateFilesList(const std::string& station) = 0;
    virtual std::string GetFileList(const std::string& station, const std::string& device) = 0;
    virtual bool DeleteFile(const std::string& station, const std::string& device, const std::string& name) = 0;
    virtual bool ChangeFileAttribute(const std::string& station, const std::string& device, std::uint32_t action,
                                     const std::string& name) = 0;
    // Data collector: the "OSVersion" field of table "Status".
    virtual bool RequestOSVersion(const std::string& station) = 0;
    // Runs fn after ms on the main loop (the wait before fetching results).
    virtual void After(std::uint32_t ms, std::function<void()> fn) = 0;
};

enum class TDownloadBox { Plain, Error, Information };

class iDownloadView {
public:
    virtual ~iDownloadView() = default;
    virtual void Message(const std::string& text, TDownloadBox box) = 0;
    virtual void ShowCompileResults(const std::string& station, const std::string& text) = 0;
    // The activity window: shown modally by the view; closing it before it
    // is finished runs TDownloadLogic::ActivityCancel.
    virtual void ActivityExecute(const std::string& title, const std::string& action) = 0;
    virtual bool ActivityVisible() = 0;
    virtual void ActivityCloseSelf() = 0;   // finished: no cancel
    virtual void ActivityClose() = 0;       // as a user's close: runs the cancel
    virtual void ActivityTitle(const std::string& title) = 0;
    virtual void ActivityAction(const std::string& action) = 0;
    virtual void ActivityProgress(std::uint32_t done, std::uint32_t total, const std::string& units) = 0;
    virtual void ActivityProgressText(const std::string& text) = 0;
    virtual void ActivityHideCancel() = 0;
    virtual void SendButtonsEnabled(bool enabled) = 0;
    virtual void CloseWindow() = 0;
    // The send ended; succeeded: the logger took the program (outcome 0 of
    // the program send, or the file on "CPU" on the file-control route).
    virtual void SendFinished(const std::string& station, const std::string& file, TOvsDevType type,
                              bool succeeded) = 0;
};

// What the window's controls hold when Send is pressed.
struct TDownloadRequest {
    std::string station;
    TOvsDevType stationType = TOvsDevType::ldiNull;
    std::string fileName;     // the file to send (already the compressed copy when compressed)
    std::uint32_t fileSize = 0;
    bool runNowEnabled = false;
    bool runNow = false;
    bool erase = false;
    bool runOnPowerUp = false;
};

class TDownloadLogic {
public:
    TDownloadLogic(iDownloadServices& services, iDownloadView& view) : Services(services), View(view) {}

    // Send pressed with a station selected.
    void Send(const TDownloadRequest& request);

    // Program-send route (station tools).
    void SendingUpdate(const std::string& station, std::uint32_t total, std::uint32_t sent);
    void FileSendFailed(const std::string& station, std::uint32_t code);
    void FileSent(const std::string& station, std::uint32_t outcome);
    void AccessLevel(std::uint32_t level);
    void StationToolsError(std::int32_t code, const std::string& text);
    // File-control route (file manager).
    void SendingFile(const std::string& station, std::uint32_t code, std::uint32_t bytes);
    void FmFileSent(const std::string& station, std::uint32_t code);
    void FilesUpdated(const std::string& station, std::uint32_t code);
    void FileDeleted(const std::string& station, const std::string& argument, std::uint32_t code);
    void ProgramStopped(std::uint32_t code);
    void AttributesChanged(const std::string& station, const std::string& argument, std::uint32_t code);
    void FileManagerError(std::int32_t code, const std::string& text);
    // Data collector: the values of "OSVersion" (outcome 1) or a failure.
    void OSVersionGotten(std::uint32_t outcome, const std::vector<std::string>& values);
    // The activity window closed before it was finished.
    void ActivityCancel();
    // The connection to the server closed (9: on request).
    void ConnectionClosed(std::uint32_t reason);

    const std::string& CurrentStation() const { return currStation; }
    std::int32_t RunOptions() const { return FRunOptions; }
    bool ShowsCompileResults() const { return showCompileResults; }
    const std::string& OSVersionText() const { return osVerStr; }
    bool FileControlRoute() const { return fileControlRoute; }
    bool SendSucceeded() const { return sendSucceeded; }

private:
    void EndActivity();
    void Finished();
    void StoppedFilesUpdated(std::uint32_t code);
    void ShowResultsAfterAttributes();

    iDownloadServices& Services;
    iDownloadView& View;
    std::string fileName;
    std::string currStation;
    TOvsDevType stationType = TOvsDevType::ldiNull;
    std::int32_t FRunOptions = -1;
    std::uint32_t fileSize = 0;
    bool showCompileResults = false;
    bool fileControlRoute = false;
    bool stopping = false;   // files-updated goes to the stop sequence
    bool wiringFile = false;
    bool sendSucceeded = false;
    std::deque<std::string> filesToDelete;
    std::string osVerStr;
};

}  // namespace quorvel
