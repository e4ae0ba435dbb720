// What the communication-failure window does, without the window: it
// collects the link warnings and faults that the server recorded for every
// device on a station's connection path (the station up to its root) and
// hands the station to the troubleshooting program Quindle, through the
// local IPC when Quindle is registered there, else by starting it.
#pragma once

#include "quorvel/netmap/LogMonitor.h"
#include "quorvel/netmap/QelNetworkMap.h"
#include "quorvel/netmap/QelSocketIPCClient.h"

#include <functional>
#include <memory>
#include <string>

namespace quorvel {

enum class TCommFailedLine { Warning, Failure, Message };

class TCommFailedModel {
public:
    // The IPC block names are for tests; the program uses the defaults.
    explicit TCommFailedModel(std::string ipcGlobalName = ipcmap::kGlobalName,
                              std::string ipcLocalName = ipcmap::kLocalName);
    ~TCommFailedModel();
    TCommFailedModel(const TCommFailedModel&) = delete;
    TCommFailedModel& operator=(const TCommFailedModel&) = delete;

    // ---- properties ----------------------------------------------------------------
    TServerConnection* ServerConn() const { return FServerConn; }
    void SetServerConn(TServerConnection* c);
    const std::string& ErrMsg() const { return FErrMsg; }
    void SetErrMsg(const std::string& t);
    const std::string& CurrStation() const { return FCurrStation; }
    void SetCurrStation(const std::string& s) { FCurrStation = s; }
    bool ShowQuindle() const { return FShowQuindle; }
    void SetShowQuindle(bool b);
    bool NetMapReady = false;
    bool LogMonReady = false;
    // The folder of Quindle's program file (the folder of this program).
    std::string ProgramFolder;

    TLogMonitor LogMonitor;
    TQelNetworkMap QelNetworkMap;
    TQelSocketIPCClient ClientSocket;

    // ---- what the window shows -------------------------------------------------------
    std::function<void()> OnErrMsgChanged;
    std::function<void()> OnShowQuindleChanged;
    std::function<void()> OnClearMessages;
    std::function<void(const std::string& text, TCommFailedLine kind)> OnAddLine;
    std::function<void()> OnClose;

    // ---- operations ----------------------------------------------------------------
    // The window is shown: empties the messages and collects when ready.
    void FormShow();
    void Collect();
    // Quindle is started with "/device=" + the station as one argument.
    // Returns the process id of a started Quindle (reaped by a thread of
    // its own when it ends), 0 when it was reached through the local IPC or
    // could not start.
    int QuindleButtonClick();
    // The document title of a printout.
    std::string PrintTitle() const { return FCurrStation + " Error Messages"; }

    // Handlers (public for the fuzz entry point).
    void QelNetworkMapUpdated(std::uint32_t code);
    void LogMonitorNetworkMap(std::uint32_t code);
    void LogMonitorWarningFaultMessages(const std::string& device, TQelMsg* msg);

private:
    TServerConnection* FServerConn = nullptr;
    std::string FErrMsg = "Communciation failure. Unable to send the program to the logger.";
    std::string FCurrStation;
    bool FShowQuindle = false;
};

}  // namespace quorvel
