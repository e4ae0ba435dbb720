// The terminal session: TEmulator follows the server's network map with one
// device session per device (Emulator::TDeviceProxy), learns each device's
// maximum baud rate (setting 70) and, on the chosen device's session,
// starts terminal emulation, sends typed characters, turns the bytes the
// logger sends back into text and stops again.
#pragma once

#include "quorvel/client/OrvaneDeviceProxy.h"
#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel {

class TEmulator;

using TMapChangedEvent = std::function<void(void* Sender, std::uint32_t reason)>;
using TLoggerReplyEvent =
    std::function<void(void* Sender, const std::string& station, const std::string& msg, bool more)>;
using TEmulatorNotifyEvent = std::function<void(void* Sender)>;
using TEmulationFailedEvent = std::function<void(void* Sender, std::uint32_t code)>;
using TEmulatorAccessLevelEvent = std::function<void(void* Sender, std::uint32_t level)>;
using TEmulatorDeviceAccessLevelEvent =
    std::function<void(void* Sender, const std::string& devName, std::uint32_t level)>;

// Error codes of TEmulator::OnError besides a rejection's own reason code.
enum : std::int32_t {
    emErrNotHandled = 2,
    emErrRejected = 4,
    emErrSessionOpen = 5,  // a device session could not be opened; the device waits for the next map
};

namespace Emulator {

// The device session of one network-map device.
class TDeviceProxy : public TQelOrvaneDeviceProxy {
public:
    // Opens the session (raises what the base raises) and starts the
    // settings enumeration.
    TDeviceProxy(TQelOrvaneProxy* server, TEmulator* owner, TOvsDevType devType, const std::string& devName);
    // Stops the settings enumeration; the base closes the session.
    ~TDeviceProxy() override;

    const std::string& Name() const { return FName; }
    TOvsDevType GetDevType() const { return FDevType; }
    std::int32_t BaudRate() const { return FBaudRate; }
    bool ToDelete() const { return FToDelete; }
    std::uint32_t CurrentTransaction() const { return FTransaction; }
    void SetCurrentTransaction(std::uint32_t t) { FTransaction = t; }

    bool onMessage(TQelMsg* msg) override;
    void doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg* msg) override;
    void doSessionClosed(std::uint32_t Code, const std::string& reason) override;
    void doSettingsEnumerateNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doSettingsEnumerateStoppedNotification(std::uint32_t transNum, std::uint32_t respCode) override;
    void doTerminalEmulationStartAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doTerminalEmulationSendAck(std::uint32_t transNum, std::uint32_t respCode) override;
    void doTerminalEmulationReceiveNotification(std::uint32_t transNum, TQelMsg* msg) override;
    void doDeviceAnnounceAccessLevel(std::uint32_t level) override;

private:
    TEmulator* FOwner;
    std::string FName;
    TOvsDevType FDevType;
    std::int32_t FBaudRate = 0;
    bool FToDelete = false;
    std::uint32_t FTransaction = 0;
};

}  // namespace Emulator

class TEmulator : public TQelClientBase {
public:
    TEmulator();
    ~TEmulator() override;

    // Received text holding a CR gets an LF put in front of it.
    bool AppendLineFeed = false;
    // The listed device names, each followed by CR LF.
    std::string Devices() const;

    TMapChangedEvent OnMapChanged;
    TLoggerReplyEvent OnServerSend;
    TEmulatorNotifyEvent OnEmulationStarted;  // sender: the device session
    TEmulatorNotifyEvent OnEmulationStopped;  // sender: the component
    TEmulationFailedEvent OnEmulationFailed;  // sender: the device session
    TEmulatorAccessLevelEvent OnAnnounceAccessLevel;
    TEmulatorDeviceAccessLevelEvent OnDeviceAccessLevel;

    // False (nothing sent) when the device is not listed. baudRate -1 sends
    // no rate.
    bool StartTerminalEmulation(const std::string& deviceName, std::int32_t baudRate);
    bool StopTerminalEmulation(const std::string& deviceName);
    // key: one character, sent as its byte in the ANSI code page.
    bool SendToLogger(char16_t key, const std::string& deviceName);
    std::int32_t GetBaudRate(const std::string& devName) const;
    Emulator::TDeviceProxy* FindDevice(std::string_view name) const;

    // Turns the bytes of one receive notification into the text passed on:
    // LF becomes CR LF (CR LF stays), and with appendLineFeed an LF goes in
    // front of text holding a CR. Every byte, backspaces included, is kept;
    // the console acts on them.
    static std::string ReceivedText(std::string_view bytes, bool appendLineFeed);

    // ---- server-session handlers ---------------------------------------------
    void MessageRejectedNotification(TQelMsg* msg, std::uint32_t Code, const std::string& reason) override;
    void LogOnAck(std::uint32_t transNum, bool Status, bool AdminServer) override;
    void NetworkMapNotification(TQelMsg* msg) override;
    void AnnounceAccessLevel(std::uint32_t level) override;

    // ---- what the device sessions report -----------------------------------------
    void Error(std::int32_t code, const std::string& text);
    void DeviceReceived(Emulator::TDeviceProxy& device, TQelMsg* msg);

private:
    std::vector<std::pair<std::string, std::unique_ptr<Emulator::TDeviceProxy>>> FDevices;
};

}  // namespace quorvel
