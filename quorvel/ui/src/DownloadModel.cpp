#include "quorvel/ui/DownloadModel.h"

#include "quorvel/client/StringLoader.h"
#include "quorvel/client/TextLines.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mainloop.h"

#include <algorithm>
#include <filesystem>

namespace quorvel {

TDownloadModel::TDownloadModel(iDownloadWindow& view) : Logic(*this, view), FView(view) {
    ServerConn.SetApplicationName(u"");
    ServerConn.SetUsername(u"");
    ServerConn.SetAutoReconnectInterval(5000);
    StationTools.SetServerConnection(&ServerConn);
    FileManager.SetServerConnection(&ServerConn);
    DataCollector.MaxRecs = 25;
    DataCollector.SetServerConnection(&ServerConn);

    StationTools.OnMapChanged = [this](void*, std::int32_t) {
        if (FView.WindowShown()) RefreshDestinations();
    };
    StationTools.OnSendingUpdate = [this](void*, const std::string& s, std::int32_t sent, std::int32_t total) {
        Logic.SendingUpdate(s, static_cast<std::uint32_t>(total), static_cast<std::uint32_t>(sent));
    };
    StationTools.OnFileSendFailed = [this](void*, const std::string& s, std::int32_t code) {
        Logic.FileSendFailed(s, static_cast<std::uint32_t>(code));
    };
    StationTools.OnFileSent = [this](void*, const std::string& s, std::int32_t code) {
        Logic.FileSent(s, static_cast<std::uint32_t>(code));
    };
    StationTools.OnAnnounceAccessLevel = [this](void*, std::uint32_t level) { Logic.AccessLevel(level); };
    StationTools.OnError = [this](void*, std::int32_t code, const std::string& text) {
        Logic.StationToolsError(code, text);
    };
    FileManager.OnSendingFile = [this](void*, const std::string& s, std::uint32_t code, std::uint32_t bytes) {
        Logic.SendingFile(s, code, bytes);
    };
    FileManager.OnFileSent = [this](void*, const std::string& s, std::uint32_t code) { Logic.FmFileSent(s, code); };
    FileManager.OnFilesUpdated = [this](void*, const std::string& s, std::uint32_t code) {
        Logic.FilesUpdated(s, code);
    };
    FileManager.OnFileDeleted = [this](void*, const std::string& s, const std::string& a, std::uint32_t code) {
        Logic.FileDeleted(s, a, code);
    };
    FileManager.OnProgramStopped = [this](void*, std::uint32_t code) { Logic.ProgramStopped(code); };
    FileManager.OnAttributesChanged = [this](void*, const std::string& s, const std::string& a, std::uint32_t code) {
        Logic.AttributesChanged(s, a, code);
    };
    FileManager.OnError = [this](void*, std::int32_t code, const std::string& text) {
        Logic.FileManagerError(code, text);
    };
    DataCollector.OnVariableGotten = [this](void*, std::uint32_t code, const std::string&, const std::string&,
                                            const std::string&, const std::string&,
                                            const std::vector<TQelVariant>& values) {
        std::vector<std::string> texts;
        for (const TQelVariant& v : values) {
            if (const auto* s = std::get_if<std::string>(&v)) texts.push_back(*s);
        }
        Logic.OSVersionGotten(code, texts);
    };
    ServerConn.OnConnected = [this](void*) { FView.SendButtonsEnabled(true); };
    // A refused log-on (reason 10) names the server and shows the login
    // dialog; every other failure means no server was found.
    ServerConn.OnConnectionFailed = [this](void*, std::uint32_t reason, const std::string&) {
        FView.SendButtonsEnabled(false);
        if (reason == 10) {
            FView.Message(
                "Failed to connect to " + ServerConn.Host() + "\r\nAn invalid username/password was specified.",
                TDownloadBox::Plain);
            FView.ShowLogin(true);
        } else {
            FView.Message(GetTranslatedString("NOSERVER", "DownloadForm",
                                              "The communication server could not be located. Please make sure that "
                                              "a server is running on this machine and try again."),
                          TDownloadBox::Plain);
        }
    };
    ServerConn.OnConnectionClosed = [this](void*, std::uint32_t reason, const std::string&) {
        Logic.ConnectionClosed(reason);
    };
}

TDownloadModel::~TDownloadModel() { *alive = false; }

void TDownloadModel::UseServer(const std::string& host, std::uint32_t port, const std::string& userName,
                               const std::string& password) {
    ServerConn.SetHost(host);
    ServerConn.SetPort(port);
    // The login file keeps them in UTF-8; the log-on sends UTF-16.
    ServerConn.SetUsername(qel::platform::codepage::utf8_to_utf16(userName));
    ServerConn.SetPassword(qel::platform::codepage::utf8_to_utf16(password));
}

void TDownloadModel::UseLocalHost() { ServerConn.SetHost("localhost"); }

void TDownloadModel::Open(const std::string& file, bool allowRemote) {
    if (ServerConn.ConnectionStatus() != scConnected) {
        if (allowRemote)
            FView.ShowLogin(false);
        else
            ServerConn.Connect();
    }
    fileName = file;
    fileExt = SendFileExtension(file);
}

bool TDownloadModel::HasStations() { return !StationTools.Stations().empty(); }

void TDownloadModel::RefreshDestinations() {
    std::vector<std::pair<std::string, TOvsDevType>> stations;
    for (const std::string& name : text::split_lines(StationTools.Stations()))
        if (!name.empty()) stations.emplace_back(name, StationTools.GetStationType(name));
    TSendDestinations d;
    fileType = d.fileType = SendFileTypeFor(fileExt);
    if (!stations.empty()) {
        d.anyStation = true;
        stationType = d.lastStationType = stations.back().second;
    }
    d.stations = SendDestinations(fileType, stations);
    if (d.stations.empty()) {
        d.noLogger = GetTranslatedString("NOLOGGER", "DownloadForm",
                                         "There are no loggers in your network map for the type of file you are "
                                         "trying to send. Please add the appropriate type of logger to your network "
                                         "and try again.");
    } else {
        if (d.stations.size() < 2) {
            d.selected = 0;
        } else if (!TargetStation.empty()) {
            const auto at = std::find(d.stations.begin(), d.stations.end(), TargetStation);
            if (at != d.stations.end()) d.selected = static_cast<int>(at - d.stations.begin());
        }
        d.actionLabel = GetTranslatedString("SELECTDEST", "DownloadForm", "Select the destination");
    }
    wiringFile = d.wiringFile = IsWiringFile(fileExt);
    FView.ShowDestinations(d);
}

TOvsDevType TDownloadModel::SelectStation(const std::string& station) {
    stationType = StationTools.GetStationType(station);
    return stationType;
}

bool TDownloadModel::CheckStation(const std::string& station) {
    if (!station.empty()) return true;
    FView.Message(GetTranslatedString("NOSELECTION", "DownloadForm", "Please select a station"), TDownloadBox::Plain);
    return false;
}

bool TDownloadModel::CompressFile() {
    std::string compressed, error;
    TCompressedProgram result;
    if (!CompressProgramFile(fileName, &compressed, &result, &error)) {
        FView.Message(error, TDownloadBox::Error);
        return false;
    }
    fileName = compressed;
    FView.Message(CompressionSummary(compressed, result.before, result.after), TDownloadBox::Information);
    return true;
}

void TDownloadModel::Send(TDownloadRequest r) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    r.fileName = fileName;
    r.fileSize = ec ? 0 : static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, UINT32_MAX));
    stationType = r.stationType;
    Logic.Send(r);
}

void TDownloadModel::Closing() {
    if (ServerConn.ReferenceCount() == 1) ServerConn.Disconnect();
}

// iDownloadServices -------------------------------------------------------------------------

bool TDownloadModel::SendProgramToStation(const std::string& s, const std::string& f) {
    return StationTools.SendProgramToStation(s, f);
}
bool TDownloadModel::StopProgramSend(const std::string& s) { return StationTools.StopProgramSend(s); }
std::string TDownloadModel::GetCompileResults(const std::string& s) { return StationTools.GetCompileResults(s); }
bool TDownloadModel::SendFile(const std::string& s, const std::string& d, const std::string& f) {
    return FileManager.SendFile(s, d, f);
}
bool TDownloadModel::CancelSend(const std::string& s) { return FileManager.CancelSend(s); }
bool TDownloadModel::StopProgram(const std::string& s, std::uint32_t a) { return FileManager.StopProgram(s, a); }
bool TDownloadModel::UpdateFilesList(const std::string& s) { return FileManager.UpdateFilesList(s); }
std::string TDownloadModel::GetFileList(const std::string& s, const std::string& d) {
    return FileManager.GetFileList(s, d);
}
bool TDownloadModel::DeleteFile(const std::string& s, const std::string& d, const std::string& n) {
    return FileManager.DeleteFile(s, d, n);
}
bool TDownloadModel::ChangeFileAttribute(const std::string& s, const std::string& d, std::uint32_t a,
                                         const std::string& n) {
    return FileManager.ChangeFileAttribute(s, d, a, n);
}
bool TDownloadModel::RequestOSVersion(const std::string& s) {
    return DataCollector.GetVariable(s, "Status", "OSVersion", 1);
}
void TDownloadModel::After(std::uint32_t ms, std::function<void()> fn) {
    std::weak_ptr<bool> token = alive;
    qel::platform::main_loop().schedule(ms, [token, fn = std::move(fn)] {
        if (auto t = token.lock(); t && *t) fn();
    });
}

}  // namespace quorvel
