#include "quorvel/monitor/TerminalSession.h"

#include "quorvel/collect/CollectAreaManager.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <exception>

namespace quorvel {

namespace {

constexpr std::uint32_t kTermMaxBaudRateId = 70;
constexpr std::size_t kTermMinDeviceRecord = 16;  // type, id, name count, level
constexpr std::size_t kTermMinSetting = 8;        // id, length

}  // namespace

namespace Emulator {

TDeviceProxy::TDeviceProxy(TQelOrvaneProxy* server, TEmulator* owner, TOvsDevType devType, const std::string& devName)
    : TQelOrvaneDeviceProxy(server, qel::platform::codepage::utf8_to_utf16(devName), devType),
      FOwner(owner),
      FName(devName),
      FDevType(devType) {
    FTransaction = owner->NextTransNumber();
    SettingsEnumerateStartCmd(FTransaction, false, false);
}

TDeviceProxy::~TDeviceProxy() { SettingsEnumerateStopCmd(FTransaction); }

bool TDeviceProxy::onMessage(TQelMsg* msg) {
    if (TQelOrvaneDeviceProxy::onMessage(msg)) return true;
    FOwner->Error(emErrNotHandled, "The message was not handled by the server.");
    return true;
}

void TDeviceProxy::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg*) {
    FOwner->Error(static_cast<std::int32_t>(Code), reason);
}

void TDeviceProxy::doSessionClosed(std::uint32_t, const std::string&) { FToDelete = true; }

void TDeviceProxy::doSettingsEnumerateNotification(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt4(true) : 0;
    if (count > msg->Remaining() / kTermMinSetting) count = 0;
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= kTermMinSetting; ++i) {
        const std::uint32_t id = msg->readUInt4(true);
        const std::uint32_t len = msg->readUInt4(true);
        if (len > msg->Remaining()) break;
        const std::size_t end = msg->Position() + len;
        // The value is read as four bytes whatever its length says.
        if (id == kTermMaxBaudRateId && len >= 4) FBaudRate = static_cast<std::int32_t>(msg->readUInt4(true));
        msg->SetPosition(end);
    }
    msg->SetPosition(msg->Size());
}

void TDeviceProxy::doSettingsEnumerateStoppedNotification(std::uint32_t, std::uint32_t) {
    if (FOwner->OnEmulationStopped) FOwner->OnEmulationStopped(FOwner);
}

void TDeviceProxy::doTerminalEmulationStartAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode == 1) {
        if (FOwner->OnEmulationStarted) FOwner->OnEmulationStarted(this);
    } else if (FOwner->OnEmulationFailed) {
        FOwner->OnEmulationFailed(this, respCode);
    }
}

void TDeviceProxy::doTerminalEmulationSendAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode != 1 && FOwner->OnEmulationFailed) FOwner->OnEmulationFailed(this, respCode);
}

void TDeviceProxy::doTerminalEmulationReceiveNotification(std::uint32_t, TQelMsg* msg) {
    if (msg) FOwner->DeviceReceived(*this, msg);
}

void TDeviceProxy::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    if (FOwner->OnDeviceAccessLevel) FOwner->OnDeviceAccessLevel(FOwner, FName, level);
}

}  // namespace Emulator

TEmulator::TEmulator() = default;

TEmulator::~TEmulator() { FDevices.clear(); }

std::string TEmulator::Devices() const {
    std::string out;
    for (auto& d : FDevices) out += d.first + "\r\n";
    return out;
}

Emulator::TDeviceProxy* TEmulator::FindDevice(std::string_view name) const {
    for (auto& d : FDevices)
        if (SameName(d.first, name)) return d.second.get();
    return nullptr;
}

bool TEmulator::StartTerminalEmulation(const std::string& deviceName, std::int32_t baudRate) {
    Emulator::TDeviceProxy* d = FindDevice(deviceName);
    if (!d) return false;
    d->SetCurrentTransaction(NextTransNumber());
    d->TerminalEmulationStartCmd(d->CurrentTransaction(), baudRate);
    return true;
}

bool TEmulator::StopTerminalEmulation(const std::string& deviceName) {
    Emulator::TDeviceProxy* d = FindDevice(deviceName);
    if (!d) return false;
    d->TerminalEmulationStopCmd(d->CurrentTransaction());
    return true;
}

bool TEmulator::SendToLogger(char16_t key, const std::string& deviceName) {
    Emulator::TDeviceProxy* d = FindDevice(deviceName);
    if (!d) return false;
    d->TerminalEmulationSendCmd(d->CurrentTransaction(),
                                qel::platform::codepage::utf16_to_cp1252(std::u16string_view(&key, 1)));
    return true;
}

std::int32_t TEmulator::GetBaudRate(const std::string& devName) const {
    Emulator::TDeviceProxy* d = FindDevice(devName);
    return d ? d->BaudRate() : 0;
}

std::string TEmulator::ReceivedText(std::string_view bytes, bool appendLineFeed) {
    // The code page maps every byte to a character and back, so the line
    // ends are put right on the bytes themselves: each LF becomes CR LF,
    // then each CR CR pair (left to right) becomes one CR.
    std::string crlf;
    crlf.reserve(bytes.size() + bytes.size() / 8 + 2);
    for (char ch : bytes) {
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    std::string out;
    out.reserve(crlf.size() + 1);
    if (appendLineFeed && crlf.find('\r') != std::string::npos) out += '\n';
    for (std::size_t i = 0; i < crlf.size(); ++i) {
        out += crlf[i];
        if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\r') ++i;
    }
    return out;
}

void TEmulator::DeviceReceived(Emulator::TDeviceProxy& device, TQelMsg* msg) {
    const bool more = msg->readBool();
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt4(true) : 0;
    count = static_cast<std::uint32_t>(std::min<std::size_t>(count, msg->Remaining()));
    std::string bytes(count, '\0');
    if (count) msg->Read(bytes.data(), count);
    msg->SetPosition(msg->Size());
    if (OnServerSend) OnServerSend(this, device.Name(), ReceivedText(bytes, AppendLineFeed), more);
}

void TEmulator::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

void TEmulator::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(emErrRejected, reason);
}

void TEmulator::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status && Server()) Server()->EnumerateNetworkMapCmd();
}

void TEmulator::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TEmulator::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    msg->readUInt31();  // map version
    const std::uint32_t reason = msg->readUInt31();
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    if (count > msg->Remaining() / kTermMinDeviceRecord) count = 0;
    std::vector<std::pair<std::string, std::unique_ptr<Emulator::TDeviceProxy>>> next;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t type = static_cast<std::int32_t>(msg->readUInt31());
        msg->readUInt31();  // object id
        std::string name = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeString());
        msg->readUInt31();  // level
        if (msg->Position() > msg->Size()) break;
        std::unique_ptr<Emulator::TDeviceProxy> session;
        auto it = std::find_if(FDevices.begin(), FDevices.end(), [&](auto& d) { return SameName(d.first, name); });
        if (it != FDevices.end() && it->second && !it->second->ToDelete()) {
            session = std::move(it->second);
            FDevices.erase(it);
        } else {
            try {
                session = std::make_unique<Emulator::TDeviceProxy>(Server(), this, TOrvaneDevice::IntToDevType(type),
                                                                   name);
            } catch (const std::exception& e) {
                // The device waits for the next map; the rest is read on.
                Error(emErrSessionOpen, e.what());
                continue;
            }
        }
        next.emplace_back(std::move(name), std::move(session));
    }
    msg->SetPosition(msg->Size());
    FDevices.clear();
    for (auto& d : next) {
        const TOvsDevType t = d.second->GetDevType();
        if (t == TOvsDevType::ldiNTCIP_ESS_V2 || t == TOvsDevType::ldiNTCIP_ESS_V1) continue;
        FDevices.push_back(std::move(d));
    }
    if (OnMapChanged) OnMapChanged(this, reason);
}

}  // namespace quorvel
