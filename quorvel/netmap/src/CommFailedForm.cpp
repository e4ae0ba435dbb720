#include "quorvel/netmap/CommFailedForm.h"

#include "quorvel/client/QelLocale.h"
#include "quorvel/client/QelTypes.h"

#include "qel/platform/desktop.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace quorvel {

namespace {

constexpr std::size_t kMinWFEntry = 20;  // counts of two texts, time, kind
constexpr std::uint32_t kDefaultToolbarPort = 8001;
const char* const kQuindle = "Quindle";

}  // namespace

TCommFailedModel::TCommFailedModel(std::string ipcGlobalName, std::string ipcLocalName)
    : ClientSocket(std::move(ipcGlobalName), std::move(ipcLocalName)) {
    ClientSocket.ClientName = " ";
    LogMonitor.SetAutoConnect(true);
    LogMonitor.SetLogToMonitor(TLogType::Transaction);
    LogMonitor.SetLogToWriteTo(TLogType::Transaction);
    LogMonitor.SetMaxRecs(20);
    LogMonitor.SetNumOldRecs(0);
    LogMonitor.SetShowMilliSeconds(false);
    LogMonitor.OnNetworkMap = [this](void*, std::uint32_t code) { LogMonitorNetworkMap(code); };
    LogMonitor.OnWarningFaultMessages = [this](void*, const std::string& device, TQelMsg* msg) {
        LogMonitorWarningFaultMessages(device, msg);
    };
    QelNetworkMap.SetAutoConnect(true);
    QelNetworkMap.OnUpdated = [this](void*, std::uint32_t code) { QelNetworkMapUpdated(code); };
}

TCommFailedModel::~TCommFailedModel() {
    LogMonitor.OnNetworkMap = nullptr;
    LogMonitor.OnWarningFaultMessages = nullptr;
    QelNetworkMap.OnUpdated = nullptr;
}

void TCommFailedModel::SetServerConn(TServerConnection* c) {
    FServerConn = c;
    LogMonitor.SetServerConnection(c);
    QelNetworkMap.SetServerConnection(c);
    NetMapReady = false;
    LogMonReady = false;
}

void TCommFailedModel::SetErrMsg(const std::string& t) {
    FErrMsg = t;
    if (OnErrMsgChanged) OnErrMsgChanged();
}

void TCommFailedModel::SetShowQuindle(bool b) {
    FShowQuindle = b;
    if (OnShowQuindleChanged) OnShowQuindleChanged();
}

void TCommFailedModel::QelNetworkMapUpdated(std::uint32_t code) {
    if (code != nmMapRead) return;
    NetMapReady = true;
    if (LogMonReady) Collect();
}

void TCommFailedModel::LogMonitorNetworkMap(std::uint32_t) {
    if (FShowQuindle && !ClientSocket.Active()) {
        const char* port = std::getenv("ToolbarPort");
        if (port && *port) {
            std::uint32_t value = 0;
            const char* end = port + std::char_traits<char>::length(port);
            auto [p, ec] = std::from_chars(port, end, value);
            ClientSocket.IpPort = (ec == std::errc() && p == end) ? value : kDefaultToolbarPort;
            ClientSocket.setActive(true);
        }
    }
    LogMonReady = true;
    if (NetMapReady) Collect();
}

void TCommFailedModel::FormShow() {
    if (OnClearMessages) OnClearMessages();
    if (NetMapReady && LogMonReady) Collect();
}

void TCommFailedModel::Collect() {
    std::string name = FCurrStation;
    // The walk ends at the root; a map with a loop cannot keep it going.
    for (std::size_t steps = 0; !name.empty() && steps < 1000; ++steps) {
        LogMonitor.GetWarningFaultMessages(name);
        const auto* list = QelNetworkMap.DeviceList();
        const TNetMapDevice* d = list ? list->GetDevice(name) : nullptr;
        name = d ? d->ParentName : std::string();
    }
}

void TCommFailedModel::LogMonitorWarningFaultMessages(const std::string&, TQelMsg* msg) {
    if (!msg || msg->Remaining() < 4) return;
    const std::uint32_t count = msg->readUInt4(true);
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= kMinWFEntry; ++i) {
        msg->readUnicodeString();
        const std::int64_t time = msg->readInt8();
        const std::uint32_t kind = msg->readUInt4(true);
        const std::string text = msg->readAsciiString();
        const bool warning = kind == 1;
        const std::string head = std::string(warning ? "Warning: " : "Failure: ") +
                                 FormatDateTime("ddddd hh:mm:ss.zzz", LgrDateToDateTime(time));
        if (OnAddLine) {
            OnAddLine(head, warning ? TCommFailedLine::Warning : TCommFailedLine::Failure);
            OnAddLine("   " + text, TCommFailedLine::Message);
        }
    }
}

int TCommFailedModel::QuindleButtonClick() {
    int pid = 0;
    const auto& clients = ClientSocket.RegisteredClients();
    if (std::find(clients.begin(), clients.end(), kQuindle) == clients.end()) {
        // One argument, whatever the station's name holds; no shell.
        const std::string program = (std::filesystem::path(ProgramFolder) / kQuindle).string();
        pid = qel::platform::spawn_process(program, {"/device=" + FCurrStation});
        if (pid < 0) pid = 0;
        // Nobody waits for Quindle; it must not linger once it ends.
        if (pid > 0) qel::platform::reap_process_later(pid);
    } else {
        TQelMsg* msg = TQelMsg::createMsg(0);
        msg->appendUInt4(1, true);
        msg->appendAsciiString(FCurrStation);
        ClientSocket.SendClientMessage(kQuindle, msg);
        msg->release();
        ClientSocket.RestoreClient(kQuindle);
    }
    if (OnClose) OnClose();
    return pid;
}

}  // namespace quorvel
