// The program send window's logic without widgets: its own view of the
// server connection and its three server clients (station tools, file
// manager, data collector) with their events, the log-on decisions, the
// destination list of the file, compressing it, and the send itself, which
// TDownloadLogic carries out over the clients. The window (TFormDownload in
// quorvel/ui/wx) implements iDownloadWindow.
#pragma once

#include "quorvel/client/ServerConnection.h"
#include "quorvel/collect/DataCollector.h"
#include "quorvel/collect/FileManager.h"
#include "quorvel/netmap/StationTools.h"
#include "quorvel/ui/DownloadLogic.h"
#include "quorvel/ui/ProgramSend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {

// The stations a file may go to, and what the window's list shows of them.
struct TSendDestinations {
    TSendFileType fileType;
    bool wiringFile = false;
    // The type of the map's last station (none: no station in the map).
    bool anyStation = false;
    TOvsDevType lastStationType = TOvsDevType::ldiNull;
    std::vector<std::string> stations;  // in map order
    int selected = -1;                  // the row to select, -1 for none
    // With stations: the list's label; without: the message ("NOLOGGER").
    std::string actionLabel, noLogger;
};

// What the model asks of its window besides the send's own view.
class iDownloadWindow : public iDownloadView {
public:
    virtual bool WindowShown() const = 0;
    // The window fills its list and sets its run-option controls.
    virtual void ShowDestinations(const TSendDestinations& destinations) = 0;
    // The server login dialog; explicitShow: shown even with automatic log-on.
    virtual void ShowLogin(bool explicitShow) = 0;
};

class TDownloadModel : private iDownloadServices {
public:
    explicit TDownloadModel(iDownloadWindow& view);
    ~TDownloadModel() override;
    TDownloadModel(const TDownloadModel&) = delete;
    TDownloadModel& operator=(const TDownloadModel&) = delete;

    // The window's clients: a view of the shared connection, and the three
    // clients over it.
    TServerConnection ServerConn;
    TStationTools StationTools;
    TFileManager FileManager;
    TDataCollector DataCollector;
    TDownloadLogic Logic;

    // The station preselected when the list holds more than one.
    std::string TargetStation;

    // The login file's server (remote servers allowed), or the local host.
    void UseServer(const std::string& host, std::uint32_t port, const std::string& userName,
                   const std::string& password);
    void UseLocalHost();
    // Before the window shows: unless the connection is up, connects, or with
    // remote servers allowed has the login dialog shown; takes the file.
    void Open(const std::string& fileName, bool allowRemote);
    // Whether the station tools know any station yet.
    bool HasStations();
    // Builds the destination list of the file and has the window show it.
    void RefreshDestinations();
    // A station was chosen (in the list, or for the send): its type, kept
    // for the send and the window's controls.
    TOvsDevType SelectStation(const std::string& station);
    // Send pressed: false (and the message said) when no station is chosen.
    bool CheckStation(const std::string& station);
    // Compresses the file to send; false (and the error said) when it failed.
    bool CompressFile();
    // Sends the file (its name and size are the model's) to the request's
    // station, of the request's type.
    void Send(TDownloadRequest request);
    // The window closes: the connection ends when no other component uses it.
    void Closing();

    const std::string& FileName() const { return fileName; }
    const std::string& FileExtension() const { return fileExt; }
    const TSendFileType& FileType() const { return fileType; }
    TOvsDevType StationType() const { return stationType; }
    bool WiringFile() const { return wiringFile; }

private:
    // iDownloadServices
    bool SendProgramToStation(const std::string& station, const std::string& file) override;
    bool StopProgramSend(const std::string& station) override;
    std::string GetCompileResults(const std::string& station) override;
    bool SendFile(const std::string& station, const std::string& device, const std::string& file) override;
    bool CancelSend(const std::string& station) override;
    bool StopProgram(const std::string& station, std::uint32_t action) override;
    bool UpdateFilesList(const std::string& station) override;
    std::string GetFileList(const std::string& station, const std::string& device) override;
    bool DeleteFile(const std::string& station, const std::string& device, const std::string& name) override;
    bool ChangeFileAttribute(const std::string& station, const std::string& device, std::uint32_t action,
                             const std::string& name) override;
    bool RequestOSVersion(const std::string& station) override;
    void After(std::uint32_t ms, std::function<void()> fn) override;

    iDownloadWindow& FView;
    std::string fileName, fileExt;
    TSendFileType fileType;
    TOvsDevType stationType = TOvsDevType::ldiNull;
    bool wiringFile = false;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

}  // namespace quorvel
