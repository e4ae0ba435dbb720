// Files on a logger's drives: TFileManager keeps one device session per
// logger of the network map (filemanager::TStation) with the drives and
// files the logger last listed, and sends the list, send, retrieve and
// file-control commands whose answers it reports as events.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"
#include "quorvel/collect/CollectAreaManager.h"

#include "qel/platform/files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TFileManager;

using TSentEvent = std::function<void(void* Sender, const std::string& station, std::uint32_t code)>;
using TTransferEvent =
    std::function<void(void* Sender, const std::string& station, std::uint32_t code, std::uint32_t numBytes)>;
using TFileEvent = std::function<void(void* Sender, const std::string& station, const std::string& arguments,
                                      std::uint32_t code)>;
using TGeneralEvent = std::function<void(void* Sender, const std::string& station, std::uint32_t code)>;
using TStopEvent = std::function<void(void* Sender, std::uint32_t code)>;
using TFileNotifyEvent = std::function<void(void* Sender)>;

// Error codes of TFileManager::OnError.
enum : std::int32_t {
    fmErrOpenFile = 0,      // the local file cannot be opened or written
    fmErrNoFile = 1,        // the local file to send does not exist
    fmErrLogon = 2,
    fmErrRejected = 5,
    fmErrNotHandled = 6,
    fmErrSessionOpen = 7,   // a logger's device session could not be opened; the logger is skipped
    fmErrNotAtEnd = 8,
};

// File-control commands (message 386).
enum : std::uint32_t {
    fcRunAndPowerUp = 1,
    fcSetPowerUp = 2,
    fcDelete = 4,
    fcFormat = 5,
    fcStop = 7,
    fcStopDeleteData = 8,
    fcRunNow = 10,
    fcPause = 11,
    fcResume = 12,
    fcRunEraseAndPowerUp = 13,
    fcRunErase = 14,
    fcRename = 15,
    fcNoAction = 99999,
};

// One file-control command waiting for its acknowledgement.
struct TAttributeRec {
    std::uint32_t TransNum = 0;
    std::uint32_t action = 0;
    std::string argument;
};

namespace filemanager {

// One entry of a files-enumerate acknowledgement.
struct TFile {
    std::string Name;
    std::string Device;
    std::string OrginalName;
    bool RunNow = false, RunOnStart = false, Read_Only = false, Paused = false;
    bool ReadOnlyAttribute = false;
    std::uint32_t FileSize = 0;
    std::int64_t LongFileSize = 0;
    std::string LastUpdate;
};

// One retrieve into a local file. The fragments go to a temporary file in
// the destination's folder, which replaces the destination only when the
// last fragment has arrived.
struct TFileReceive {
    std::uint32_t TransNum = 0;
    std::string FileName;
    std::unique_ptr<qel::platform::AtomicFile> Data;
};

// The file manager's device session of one logger.
class TStation : public TQelOrvaneDeviceProxy {
public:
    TStation(TQelOrvaneProxy* Server, const std::string& name, TOvsDevType type, TFileManager* owner);
    ~TStation() override;

    const std::string& Name() const { return FName; }
    TOvsDevType StnType() const { return FStnType; }

    TFileManager* owner;
    std::uint32_t CurrentTransfer = 0;
    std::vector<std::string> Devices;                 // in order of first appearance
    std::vector<std::unique_ptr<TFile>> Files;        // in listing order
    std::vector<std::unique_ptr<TFileReceive>> Receiving;
    std::unique_ptr<std::stringstream> MemoryFile;

    TFile* FindFile(std::string_view device, std::string_view name) const;
    void SendFile(std::uint32_t transNum, std::string_view device, const std::string& path);
    void RetrieveFile(std::uint32_t transNum, std::string_view device, std::string_view fileName,
                      const std::string& destination);
    void RetrieveFileToMemory(std::uint32_t transNum, std::string_view device, std::string_view fileName);

    // Reads a 291 body after transaction and outcome into devices and files;
    // false when the message does not hold what its counts promise (the
    // lists then keep what was read so far).
    static bool ReadFileList(TQelStream& msg, std::vector<std::string>& devices,
                             std::vector<std::unique_ptr<TFile>>& files, std::string& running,
                             std::string& powerup);

    // ---- replies -------------------------------------------------------------------
    void doFilesEnumerateAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFileSendAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doFileSendStatusNotification(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFileReceiveAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) override;
    void doFileControlAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void onMessageNotHandled(TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;

private:
    void NotAtEnd(TQelMsg* msg, const char* where);
    std::string FName;
    TOvsDevType FStnType;
};

}  // namespace filemanager

class TFileManager : public TQelClientBase {
public:
    TFileManager();
    ~TFileManager() override;

    // ---- events ---------------------------------------------------------------------
    TSentEvent OnFileSent;
    TTransferEvent OnSendingFile, OnFileReceived;
    TFileEvent OnFileDeleted, OnAttributesChanged;
    TGeneralEvent OnDiscFormated, OnFilesUpdated;
    TStopEvent OnProgramStopped;
    TAccessLevelEvent OnAnnounceAccessLevel;
    TDeviceAccessLevelEvent OnDeviceAccessLevel;
    TFileNotifyEvent OnMapChanged;

    // Set false to abort the retrieve in progress at its next fragment.
    bool RecieveFile = true;
    std::string RunningProgram, PowerupProgram;
    std::uint32_t SendTransNumber = 0;

    // ---- stations ---------------------------------------------------------------------
    std::string Stations() const;
    filemanager::TStation* FindStation(std::string_view name) const;
    std::string GetDeviceList(std::string_view station) const;
    std::string GetFileList(std::string_view station, std::string_view device) const;
    bool GetFileAttributes(std::string_view station, std::string_view device, std::string_view fileName,
                           bool& runNow, bool& runOnStart, bool& readOnly, bool& paused, std::uint32_t& size,
                           std::string& modDate) const;
    std::uint32_t GetFileSize(std::string_view station, std::string_view device, std::string_view fileName) const;
    std::int64_t GetLongFileSize(std::string_view station, std::string_view device) const;
    bool HasReadOnlyAttribute(std::string_view station, std::string_view device, std::string_view fileName) const;
    bool IsReadOnly(std::string_view station, std::string_view device, std::string_view fileName) const;
    bool HasCard(std::string_view station) const;

    // ---- commands ---------------------------------------------------------------------
    bool UpdateFilesList(std::string_view station);
    bool SendFile(std::string_view station, std::string_view device, const std::string& path);
    bool CancelSend(std::string_view station);
    bool RetrieveFile(std::string_view station, std::string_view device, std::string_view fileName,
                      const std::string& destination);
    bool RetrieveFileToMemory(std::string_view station, std::string_view device, std::string_view fileName);
    std::stringstream* GetMemoryFile(std::string_view station) const;
    bool CancelFileRetrieve(std::string_view station);
    bool ChangeFileAttribute(std::string_view station, std::string_view device, std::uint32_t action,
                             std::string_view fileName);
    bool DeleteFile(std::string_view station, std::string_view device, std::string_view fileName);
    bool RenameFile(std::string_view station, std::string_view device1, std::string_view name1,
                    std::string_view device2, std::string_view name2);
    bool FormatDevice(std::string_view station, std::string_view device);
    bool StopProgram(std::string_view station, std::uint32_t action);
    bool PauseProgram(std::string_view station, bool paused);
    bool RestartProgram(std::string_view station, std::string_view programName, bool runOnStart);

    const std::vector<TAttributeRec>& PendingAttributes() const { return FAttributes; }

    // ---- virtual handlers of the client base -----------------------------------------
    void LogOnAck(std::uint32_t transNum, bool Status, bool Admin) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;
    void SessionClosedNotification(std::uint32_t reasonCode, const std::string& reasonText) override;
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void QelMsgWasNotHandled(TQelMsg* msg) override;
    void OpenActiveDataBrokerSessionAck(std::uint32_t transNum, std::uint32_t respCode) override;

    // ---- shared with the stations ---------------------------------------------------------
    void Error(std::int32_t code, const std::string& text);
    void FileControlAcknowledged(filemanager::TStation& station, std::uint32_t transNum, std::uint32_t outcome);

private:
    bool Control(std::string_view station, std::uint32_t action, const std::string& recorded,
                 std::string_view argument, std::string_view argument2 = {});

    std::vector<std::unique_ptr<filemanager::TStation>> FStations;
    std::vector<TAttributeRec> FAttributes;
    friend class filemanager::TStation;
};

}  // namespace quorvel
