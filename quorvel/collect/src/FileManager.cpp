#include "quorvel/collect/FileManager.h"

#include "qel/platform/codepage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvel {

namespace {

// Smallest encoded size of one map device and of one listing entry, used to
// bound counts read from a message before anything is made for them.
constexpr std::size_t kFmMinMapDevice = 16;   // type, id, name count, level
constexpr std::size_t kFmMinEntry = 8;        // name count, attribute count
constexpr std::size_t kFmMinAttribute = 8;    // id, length
constexpr std::uint32_t kFmLargestFragment = 2048;

std::string FmJoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

std::string FmLocation(std::string_view device, std::string_view name) {
    if (device.empty() || name.empty()) return {};
    std::string s(device);
    s += ':';
    s += name;
    return s;
}

}  // namespace

namespace filemanager {

TStation::TStation(TQelOrvaneProxy* Server, const std::string& name, TOvsDevType type, TFileManager* own)
    : TQelOrvaneDeviceProxy(Server, qel::platform::codepage::utf8_to_utf16(name), type),
      owner(own),
      FName(name),
      FStnType(type) {}

TStation::~TStation() = default;

TFile* TStation::FindFile(std::string_view device, std::string_view name) const {
    for (auto& f : Files)
        if (f->Device == device && f->Name == name) return f.get();
    return nullptr;
}

void TStation::SendFile(std::uint32_t transNum, std::string_view device, const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        owner->Error(fmErrNoFile, "The specified file, \"" + path + "\", does not exist");
        return;
    }
    CurrentTransfer = transNum;
    const std::string fileName = std::filesystem::path(path).filename().string();
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        owner->Error(fmErrOpenFile, "Failed to open the file \"" + path + "\"");
        return;
    }
    TQelStream fragment;
    fragment.appendUInt31(static_cast<std::uint32_t>(bytes.size()));
    fragment.Write(bytes.data(), bytes.size());
    FileSendCmd(transNum, false, fragment, true, device, fileName, false, false);
}

void TStation::RetrieveFile(std::uint32_t transNum, std::string_view device, std::string_view fileName,
                            const std::string& destination) {
    MemoryFile.reset();
    const TFile* f = FindFile(device, fileName);
    const std::string name = f ? f->OrginalName : std::string(device) + ":" + std::string(fileName);
    CurrentTransfer = transNum;
    FileReceiveCmd(transNum, name, kFmLargestFragment);
    auto r = std::make_unique<TFileReceive>();
    r->TransNum = transNum;
    r->FileName = destination;
    Receiving.push_back(std::move(r));
}

void TStation::RetrieveFileToMemory(std::uint32_t transNum, std::string_view device, std::string_view fileName) {
    MemoryFile = std::make_unique<std::stringstream>();
    const TFile* f = FindFile(device, fileName);
    const std::string name = f ? f->OrginalName : std::string(device) + ":" + std::string(fileName);
    CurrentTransfer = transNum;
    FileReceiveCmd(transNum, name, kFmLargestFragment);
}

bool TStation::ReadFileList(TQelStream& msg, std::vector<std::string>& devices,
                            std::vector<std::unique_ptr<TFile>>& files, std::string& running,
                            std::string& powerup) {
    if (msg.Remaining() < 4) return false;
    const std::uint32_t count = msg.readUInt31();
    if (count > msg.Remaining() / kFmMinEntry) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t nameLen = msg.readUInt31();
        if (nameLen > msg.Remaining()) return false;
        auto f = std::make_unique<TFile>();
        f->OrginalName = msg.readAsciiStringLen(nameLen);
        const auto colon = f->OrginalName.find(':');
        if (colon == std::string::npos) {
            f->Device = "CPU";
            f->Name = f->OrginalName;
        } else {
            f->Device = f->OrginalName.substr(0, colon);
            if (f->Device.empty()) f->Device = "CPU";
            f->Name = f->OrginalName.substr(colon + 1);
        }
        if (std::find(devices.begin(), devices.end(), f->Device) == devices.end()) devices.push_back(f->Device);
        if (msg.Remaining() < 4) return false;
        const std::uint32_t attrs = msg.readUInt31();
        if (attrs > msg.Remaining() / kFmMinAttribute) return false;
        for (std::uint32_t a = 0; a < attrs; ++a) {
            const std::uint32_t id = msg.readUInt31();
            const std::uint32_t len = msg.readUInt31();
            if (len > msg.Remaining()) return false;
            switch (id) {
            case 1:
                f->RunNow = msg.readBool();
                if (f->RunNow) running = f->Name;
                break;
            case 2:
                f->RunOnStart = msg.readBool();
                if (f->RunOnStart) powerup = f->Name;
                break;
            case 3:
                f->Read_Only = msg.readBool();
                f->ReadOnlyAttribute = true;
                break;
            case 4: f->FileSize = msg.readUInt31(); break;
            case 5: {
                if (msg.Remaining() < 4) return false;
                const std::uint32_t n = msg.readUInt31();
                if (n > msg.Remaining()) return false;
                f->LastUpdate = msg.readAsciiStringLen(n);
                break;
            }
            case 6:
                f->Paused = msg.readBool();
                if (f->Paused) running = f->Name;
                break;
            case 7: f->LongFileSize = msg.readInt8(); break;
            default: msg.SetPosition(msg.Position() + len); break;
            }
            if (msg.cmpEnd() > 0) return false;
        }
        files.push_back(std::move(f));
    }
    return true;
}

void TStation::NotAtEnd(TQelMsg* msg, const char* where) {
    msg->SetPosition(msg->Size());
    owner->Error(fmErrNotAtEnd, std::string("Internal Error! Not at end of message in \"") + where + "\"");
}

void TStation::doFilesEnumerateAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (!msg) return;
    if (respCode == 1) {
        std::vector<std::string> devices;
        std::vector<std::unique_ptr<TFile>> files;
        std::string running, powerup;
        const bool whole = ReadFileList(*msg, devices, files, running, powerup);
        if (!whole) {
            // A listing that does not hold what it promises changes nothing.
            NotAtEnd(msg, "FilesEnumerateAck");
            if (owner->OnFilesUpdated) owner->OnFilesUpdated(owner, FName, respCode);
            return;
        }
        owner->RunningProgram = running;
        owner->PowerupProgram = powerup;
        Devices = std::move(devices);
        Files = std::move(files);
    } else {
        owner->RunningProgram.clear();
        owner->PowerupProgram.clear();
        msg->SetPosition(msg->Size());
    }
    if (msg->cmpEnd() != 0) NotAtEnd(msg, "FilesEnumerateAck");
    if (owner->OnFilesUpdated) owner->OnFilesUpdated(owner, FName, respCode);
}

void TStation::doFileSendAck(std::uint32_t, std::uint32_t respCode) {
    if (owner->OnFileSent) owner->OnFileSent(owner, FName, respCode);
}

void TStation::doFileSendStatusNotification(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    if (!msg) return;
    const std::uint32_t bytes = msg->readUInt31();
    if (msg->cmpEnd() != 0) NotAtEnd(msg, "FileSendStatusNotification");
    if (respCode == 1) FilesEnumerateCmd(owner->NextTransNumber());
    if (owner->OnSendingFile) owner->OnSendingFile(owner, FName, respCode, bytes);
}

void TStation::doFileReceiveAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    if (!msg) return;
    const std::uint32_t len = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    auto rec = std::find_if(Receiving.begin(), Receiving.end(),
                            [&](const auto& r) { return r->TransNum == transNum; });
    if (len > msg->Remaining()) {
        // A fragment longer than the message: nothing of it is kept and the
        // transfer is given up (its old destination stays as it was).
        NotAtEnd(msg, "FileReceiveAck");
        if (respCode == 2) FileReceiveContinueCmd(transNum, true);
        if (rec != Receiving.end()) Receiving.erase(rec);
        return;
    }
    if (respCode == 1 || respCode == 2) {
        if (rec != Receiving.end()) {
            TFileReceive& r = **rec;
            bool written = true;
            if (!r.Data) {
                r.Data = std::make_unique<qel::platform::AtomicFile>();
                written = r.Data->open(r.FileName);
            }
            if (written)
                written = r.Data->write(std::string_view(reinterpret_cast<const char*>(msg->Memory() + msg->Position()), len));
            if (!written) {
                const std::string path = r.FileName;
                msg->SetPosition(msg->Size());
                FileReceiveContinueCmd(transNum, true);
                Receiving.erase(rec);
                owner->Error(fmErrOpenFile, "Failed to open the file " + path);
                return;
            }
            msg->SetPosition(msg->Position() + len);
            if (respCode == 2) FileReceiveContinueCmd(transNum, !owner->RecieveFile);
        } else if (MemoryFile && transNum == CurrentTransfer) {
            MemoryFile->write(reinterpret_cast<const char*>(msg->Memory() + msg->Position()),
                              static_cast<std::streamsize>(len));
            msg->SetPosition(msg->Position() + len);
            if (respCode == 2) FileReceiveContinueCmd(transNum, false);
        } else {
            FileReceiveContinueCmd(transNum, true);
            msg->SetPosition(msg->Size());
        }
    }
    if (respCode != 2 && rec != Receiving.end()) {
        std::unique_ptr<TFileReceive> done = std::move(*rec);
        Receiving.erase(rec);
        // The last acknowledgement closes the file: a complete one, or the
        // fragments that came before an abort or a failure. A transfer that
        // never delivered a fragment leaves the destination as it was.
        if (done->Data && !done->Data->commit())
            owner->Error(fmErrOpenFile, "Failed to open the file " + done->FileName);
    }
    if (owner->OnFileReceived) owner->OnFileReceived(owner, FName, respCode, len);
}

void TStation::doFileControlAck(std::uint32_t transNum, std::uint32_t respCode) {
    owner->FileControlAcknowledged(*this, transNum, respCode);
}

void TStation::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    if (owner->OnDeviceAccessLevel) owner->OnDeviceAccessLevel(owner, FName, level);
}

void TStation::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg*) {
    owner->Error(fmErrRejected, "Message rejected! " + reason + ": Reason code:" + std::to_string(Code));
}

void TStation::onMessageNotHandled(TQelMsg* msg) {
    if (msg) msg->SetPosition(msg->Size());
    owner->Error(fmErrNotHandled, "The Qel message was not handled");
}

void TStation::doSessionClosed(std::uint32_t Code, const std::string& reason) {
    if (owner->OnSessionClosed) owner->OnSessionClosed(owner, static_cast<std::int32_t>(Code), reason);
}

}  // namespace filemanager

using filemanager::TStation;

TFileManager::TFileManager() = default;

TFileManager::~TFileManager() { FStations.clear(); }

void TFileManager::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

// ---- stations and their lists ----------------------------------------------------------------

std::string TFileManager::Stations() const {
    std::string out;
    for (auto& s : FStations) out += s->Name() + "\n";
    return out;
}

TStation* TFileManager::FindStation(std::string_view name) const {
    for (auto& s : FStations)
        if (SameName(s->Name(), name)) return s.get();
    return nullptr;
}

std::string TFileManager::GetDeviceList(std::string_view station) const {
    const TStation* s = FindStation(station);
    return s ? FmJoinLines(s->Devices) : std::string();
}

std::string TFileManager::GetFileList(std::string_view station, std::string_view device) const {
    const TStation* s = FindStation(station);
    if (!s) return {};
    std::vector<std::string> names;
    for (auto& f : s->Files)
        if (SameName(f->Device, device)) names.push_back(f->Name);
    return FmJoinLines(names);
}

bool TFileManager::GetFileAttributes(std::string_view station, std::string_view device, std::string_view fileName,
                                     bool& runNow, bool& runOnStart, bool& readOnly, bool& paused,
                                     std::uint32_t& size, std::string& modDate) const {
    const TStation* s = FindStation(station);
    if (!s) return false;
    if (const auto* f = s->FindFile(device, fileName)) {
        runNow = f->RunNow;
        runOnStart = f->RunOnStart;
        readOnly = f->Read_Only;
        paused = f->Paused;
        size = f->FileSize;
        modDate = f->LastUpdate;
    }
    return true;
}

std::uint32_t TFileManager::GetFileSize(std::string_view station, std::string_view device,
                                        std::string_view fileName) const {
    const TStation* s = FindStation(station);
    const auto* f = s ? s->FindFile(device, fileName) : nullptr;
    return f ? f->FileSize : 0;
}

std::int64_t TFileManager::GetLongFileSize(std::string_view station, std::string_view device) const {
    const TStation* s = FindStation(station);
    const auto* f = s ? s->FindFile(device, "") : nullptr;
    return f ? f->LongFileSize : 0;
}

bool TFileManager::HasReadOnlyAttribute(std::string_view station, std::string_view device,
                                        std::string_view fileName) const {
    const TStation* s = FindStation(station);
    const auto* f = s ? s->FindFile(device, fileName) : nullptr;
    return f && f->ReadOnlyAttribute;
}

bool TFileManager::IsReadOnly(std::string_view station, std::string_view device, std::string_view fileName) const {
    const TStation* s = FindStation(station);
    const auto* f = s ? s->FindFile(device, fileName) : nullptr;
    return f && f->Read_Only;
}

bool TFileManager::HasCard(std::string_view station) const {
    const TStation* s = FindStation(station);
    if (!s) return false;
    return std::any_of(s->Devices.begin(), s->Devices.end(),
                       [](const std::string& d) { return d == "CRD" || d == "P4A" || d == "P4B"; });
}

// ---- commands -------------------------------------------------------------------------------------

bool TFileManager::UpdateFilesList(std::string_view station) {
    TStation* s = FindStation(station);
    if (!s) return false;
    s->FilesEnumerateCmd(NextTransNumber());
    return true;
}

bool TFileManager::SendFile(std::string_view station, std::string_view device, const std::string& path) {
    SendTransNumber = NextTransNumber();
    TStation* s = FindStation(station);
    if (!s) return false;
    s->SendFile(SendTransNumber, device, path);
    return true;
}

bool TFileManager::CancelSend(std::string_view station) {
    TStation* s = FindStation(station);
    if (!s) return false;
    if (s->CurrentTransfer != 0) s->FileSendCmd(s->CurrentTransfer, true, TQelStream(), false, "", "", false, false);
    return true;
}

bool TFileManager::RetrieveFile(std::string_view station, std::string_view device, std::string_view fileName,
                                const std::string& destination) {
    RecieveFile = true;
    TStation* s = FindStation(station);
    if (!s) return false;
    s->RetrieveFile(NextTransNumber(), device, fileName, destination);
    return true;
}

bool TFileManager::RetrieveFileToMemory(std::string_view station, std::string_view device,
                                        std::string_view fileName) {
    TStation* s = FindStation(station);
    if (!s) return false;
    s->RetrieveFileToMemory(NextTransNumber(), device, fileName);
    return true;
}

std::stringstream* TFileManager::GetMemoryFile(std::string_view station) const {
    const TStation* s = FindStation(station);
    return s ? s->MemoryFile.get() : nullptr;
}

bool TFileManager::CancelFileRetrieve(std::string_view station) {
    TStation* s = FindStation(station);
    if (!s) return false;
    s->FileReceiveContinueCmd(s->CurrentTransfer, true);
    return true;
}

bool TFileManager::Control(std::string_view station, std::uint32_t action, const std::string& recorded,
                           std::string_view argument, std::string_view argument2) {
    TStation* s = FindStation(station);
    if (!s) return false;
    const std::uint32_t trans = NextTransNumber();
    FAttributes.push_back({trans, action, recorded});
    s->FileControlCmd(trans, action, argument, argument2);
    return true;
}

bool TFileManager::ChangeFileAttribute(std::string_view station, std::string_view device, std::uint32_t action,
                                       std::string_view fileName) {
    const std::string arg = FmLocation(device, fileName);
    return Control(station, action, arg, arg);
}

bool TFileManager::DeleteFile(std::string_view station, std::string_view device, std::string_view fileName) {
    return ChangeFileAttribute(station, device, fcDelete, fileName);
}

bool TFileManager::RenameFile(std::string_view station, std::string_view device1, std::string_view name1,
                              std::string_view device2, std::string_view name2) {
    if (station.empty() || device1.empty() || name1.empty() || device2.empty() || name2.empty()) return false;
    const std::string first = FmLocation(device1, name1);
    return Control(station, fcRename, first, first, FmLocation(device2, name2));
}

bool TFileManager::FormatDevice(std::string_view station, std::string_view device) {
    return Control(station, fcFormat, std::string(device), device);
}

bool TFileManager::StopProgram(std::string_view station, std::uint32_t action) {
    return Control(station, action, {}, {});
}

bool TFileManager::PauseProgram(std::string_view station, bool paused) {
    return Control(station, paused ? fcPause : fcResume, {}, {});
}

bool TFileManager::RestartProgram(std::string_view station, std::string_view programName, bool runOnStart) {
    return Control(station, runOnStart ? fcRunEraseAndPowerUp : fcRunErase, {}, programName);
}

void TFileManager::FileControlAcknowledged(TStation& station, std::uint32_t transNum, std::uint32_t outcome) {
    std::uint32_t action = fcNoAction;
    std::string argument;
    for (std::size_t i = FAttributes.size(); i-- > 0;) {
        if (FAttributes[i].TransNum != transNum) continue;
        action = FAttributes[i].action;
        argument = FAttributes[i].argument;
        FAttributes.erase(FAttributes.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const std::string name = station.Name();
    switch (action) {
    case fcDelete:
        if (OnFileDeleted) OnFileDeleted(this, name, argument, outcome);
        break;
    case fcFormat:
        if (OnDiscFormated) OnDiscFormated(this, argument, outcome);
        break;
    case fcStop:
    case fcStopDeleteData:
        if (OnProgramStopped) OnProgramStopped(this, outcome);
        break;
    default:
        if (OnAttributesChanged) OnAttributesChanged(this, name, argument, outcome);
        break;
    }
}

// ---- client-base handlers ----------------------------------------------------------------------

void TFileManager::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(fmErrLogon, "Failed to log on to the specified server.");
    }
}

void TFileManager::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    msg->readUInt31();  // map version
    msg->readUInt31();  // agent transaction
    std::uint32_t count = msg->Remaining() >= 4 ? msg->readUInt31() : 0;
    if (count > msg->Remaining() / kFmMinMapDevice) count = 0;  // reported below as not read to its end
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto type = static_cast<std::int32_t>(msg->readUInt31());
        msg->readUInt31();  // object id
        std::string name = qel::platform::codepage::utf16_to_utf8(msg->readUnicodeString());
        msg->readUInt31();  // level
        if (msg->cmpEnd() > 0) break;
        const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
        if (!TOrvaneDevice::IsBlp5Logger(devType) && !TOrvaneDevice::IsTrellanLogger(devType)) continue;
        seen.push_back(name);
        if (FindStation(name)) continue;
        try {
            FStations.push_back(std::make_unique<TStation>(Server(), name, devType, this));
        } catch (const std::exception& e) {
            // The rest of the map is still read; the logger comes back with
            // the next map once its session can be opened.
            Error(fmErrSessionOpen, e.what());
        }
    }
    for (std::size_t i = FStations.size(); i-- > 0;) {
        const bool listed = std::any_of(seen.begin(), seen.end(),
                                        [&](const std::string& n) { return SameName(n, FStations[i]->Name()); });
        if (!listed) FStations.erase(FStations.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (msg->cmpEnd() != 0) {
        msg->SetPosition(msg->Size());
        Error(fmErrNotAtEnd, "Internal Error! Not at end of message in \"NetworkMapNotification\"");
    }
    if (OnMapChanged) OnMapChanged(this);
}

void TFileManager::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TFileManager::SessionClosedNotification(std::uint32_t, const std::string&) { FStations.clear(); }

void TFileManager::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(fmErrRejected, reason);
}

void TFileManager::QelMsgWasNotHandled(TQelMsg*) {
    Error(fmErrNotHandled, "The server could not handle a message from the client.");
}

void TFileManager::OpenActiveDataBrokerSessionAck(std::uint32_t, std::uint32_t) {}

}  // namespace quorvel
