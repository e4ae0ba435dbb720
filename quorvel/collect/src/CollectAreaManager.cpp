#include "quorvel/collect/CollectAreaManager.h"

#include "quorvel/client/CaseBlindText.h"
#include "quorvel/client/QelStream.h"
#include "quorvel/client/StringLoader.h"

#include "qel/platform/codepage.h"
#include "quorvel/client/TextLines.h"

#include <algorithm>
#include <cwctype>
#include <stdexcept>

namespace quorvel {

namespace cp = qel::platform::codepage;

namespace {

constexpr std::uint32_t kStorageModule = 10;
// Smallest encoded size of one entry, used to bound counts read from a message.
constexpr std::size_t kMinDevice = 16;      // type, id, name count, level
constexpr std::size_t kMinArea = 8;         // name count, persistence
constexpr std::size_t kMinSetting = 8;      // id, length

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

// A decimal whole number filling the text, or -1.
std::int64_t WholeNumber(std::string_view s) {
    if (s.empty() || s.size() > 9) return -1;
    std::int64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Reads a count of entries of at least minSize bytes; false when they cannot fit.

}  // namespace

// ---- TLoggerProxy ------------------------------------------------------------------------

TLoggerProxy::TLoggerProxy(TQelOrvaneProxy* Server, const std::string& name, TOvsDevType DevType,
                           TCollectAreaManager* owner)
    : TQelOrvaneDeviceProxy(Server, cp::utf8_to_utf16(name), DevType), myOwner(owner), FName(name), FLgrType(DevType) {}

TLoggerProxy::~TLoggerProxy() = default;

TCollectArea* TLoggerProxy::FindArea(std::string_view name) const {
    for (auto& a : CollectAreas)
        if (SameName(a->FName, name)) return a.get();
    return nullptr;
}

TCollectArea* TLoggerProxy::AreaByTrans(std::uint32_t transNum) const {
    for (auto& a : CollectAreas)
        if (a->FTransNum == transNum || a->FClonedTransNum == transNum) return a.get();
    return nullptr;
}

bool TLoggerProxy::TakeRec(std::uint32_t transNum, TGenericRec& rec) {
    for (auto it = TransList.begin(); it != TransList.end(); ++it)
        if (it->Number == transNum) {
            rec = std::move(*it);
            TransList.erase(it);
            return true;
        }
    return false;
}

void TLoggerProxy::NotAtEnd(TQelMsg* msg, const char* where) {
    if (msg->cmpEnd() == 0) return;
    msg->SetPosition(msg->Size());
    myOwner->Error(caErrNotAtEnd, std::string("Internal Error! Not at end of message in \"") + where + "\"");
}

bool TLoggerProxy::onMessage(TQelMsg* msg) { return TQelOrvaneDeviceProxy::onMessage(msg); }

void TLoggerProxy::doSettingsEnumerateNotification(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    std::uint32_t count = 0;
    if (!ReadBoundedCount(*msg, kMinSetting, count)) count = 0;
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= kMinSetting; ++i) {
        const std::uint32_t id = msg->readUInt31();
        const std::uint32_t len = msg->readUInt31();
        if (len > msg->Remaining()) break;
        const std::size_t end = msg->Position() + len;
        if (id == 38 && len >= 4) {
            InLocList.clear();
            std::uint32_t labels = msg->readUInt31();
            if (labels > len / 6) labels = 0;  // number and label count at least
            for (std::uint32_t k = 0; k < labels && msg->Position() + 6 <= end; ++k) {
                TGenericRec r;
                r.Number = msg->readUint2();
                r.Name = cp::utf16_to_utf8(msg->readUnicodeString());
                if (msg->Position() > end) break;
                InLocList.push_back(std::move(r));
            }
        }
        msg->SetPosition(end);
    }
    msg->SetPosition(msg->Size());
}

void TLoggerProxy::doCollectAreasEnumerateAddedNotification(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    std::uint32_t count = 0;
    if (!ReadBoundedCount(*msg, kMinArea, count)) {
        NotAtEnd(msg, "CollectAreasEnumerateAddedNotification");
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name = cp::utf16_to_utf8(msg->readUnicodeString());
        const std::uint32_t persistence = msg->readUInt31();
        if (msg->cmpEnd() > 0) break;
        CollectAreas.erase(std::remove_if(CollectAreas.begin(), CollectAreas.end(),
                                          [&](const auto& a) { return SameName(a->FName, name); }),
                           CollectAreas.end());
        CollectAreas.push_back(std::make_unique<TCollectArea>(name, persistence));
        if (myOwner->FMonitorSettings) myOwner->StartAreaMonitor(*this, *CollectAreas.back());
    }
    NotAtEnd(msg, "CollectAreasEnumerateAddedNotification");
}

void TLoggerProxy::doCollectAreasEnumerateDeletedNotification(std::uint32_t, TQelMsg* msg) {
    if (!msg) return;
    std::string name = cp::utf16_to_utf8(msg->readUnicodeString());
    if (msg->cmpEnd() <= 0) {
        CollectAreas.erase(std::remove_if(CollectAreas.begin(), CollectAreas.end(),
                                          [&](const auto& a) { return SameName(a->FName, name); }),
                           CollectAreas.end());
        if (myOwner->OnAreaDeleted) myOwner->OnAreaDeleted(myOwner, FName, name, 1);
    }
    NotAtEnd(msg, "CollectAreasEnumerateDeletedNotification");
}

void TLoggerProxy::doCollectAreaSettingsEnumerateNotification(std::uint32_t transNum, TQelMsg* msg) {
    if (!msg) return;
    TCollectArea* area = AreaByTrans(transNum);
    if (!area) {
        msg->SetPosition(msg->Size());
        return;
    }
    const std::string name = area->FName;
    const bool whole = TCollectAreaManager::ReadAreaSettings(*msg, *area);
    if (myOwner->OnSettingsReceived) myOwner->OnSettingsReceived(myOwner, FName, name);
    if (!whole || msg->cmpEnd() != 0) {
        msg->SetPosition(msg->Size() + 1);  // reported below as not read to its end
        NotAtEnd(msg, "CollectAreaSettingsEnumerateNotification");
    }
}

void TLoggerProxy::doCollectAreaSettingsEnumerateStoppedNotification(std::uint32_t transNum, std::uint32_t) {
    if (TCollectArea* area = AreaByTrans(transNum)) area->FTransNum = 0;
}

void TLoggerProxy::doCollectAreaSettingsSetAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    std::uint32_t lastId = 0, lastOutcome = 0;
    if (msg) {
        std::uint32_t count = 0;
        if (ReadBoundedCount(*msg, 8, count))
            for (std::uint32_t i = 0; i < count; ++i) {
                lastId = msg->readUInt31();
                lastOutcome = msg->readUInt31();
            }
        else
            msg->SetPosition(msg->Size() + 1);
    }
    int code = static_cast<int>(respCode);
    if (respCode == 1 && lastOutcome != 1) code = static_cast<int>(lastOutcome) + 10;
    TCollectArea* area = AreaByTrans(transNum);
    if (myOwner->OnSettingsSet)
        myOwner->OnSettingsSet(myOwner, FName, area ? area->FName : std::string(), static_cast<int>(lastId), code);
    if (msg) NotAtEnd(msg, "CollectAreaSettingsSetAck");
}

void TLoggerProxy::doInputLocationsAreaCreateAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    std::string text;
    switch (respCode) {
        case 1:
            text = msg ? ReadUtf8Text(*msg) : std::string();
            break;
        case 2:
            text = GetTranslatedString("BADTRANSNUM", "CollectAreaManager",
                                       "The transaction number specified was not valid.");
            break;
        case 3:
            text = GetTranslatedString("BADAREANUMBER", "CollectAreaManager",
                                       "The final storage area number was not valid.");
            break;
        case 4:
            text = GetTranslatedString("BADNUMLOCS", "CollectAreaManager",
                                       "The number of locations specified was not valid.");
            break;
        case 5:
            text = GetTranslatedString("BADLOCNUM", "CollectAreaManager", "The input location id# were not valid.");
            break;
        case 6:
            text = GetTranslatedString("BADFIELD", "CollectAreaManager", "The field name specified was not valid.");
            break;
        default:
            break;
    }
    if (myOwner->OnInLocsCreated) myOwner->OnInLocsCreated(myOwner, FName, text, static_cast<int>(respCode));
}

void TLoggerProxy::doFinalStorageAreaCreateAck(std::uint32_t, std::uint32_t respCode, TQelMsg* msg) {
    std::string text;
    switch (respCode) {
        case 1:
            text = msg ? ReadUtf8Text(*msg) : std::string();
            break;
        case 2:
            text = GetTranslatedString("BADTRANSNUM", "CollectAreaManager",
                                       "The transaction number specified was not valid.");
            break;
        case 3:
            text = GetTranslatedString("BADAREANAME", "CollectAreaManager",
                                       "The collect area name specified was not valid.");
            break;
        case 4:
            text = GetTranslatedString("BADAREANUMBER", "CollectAreaManager",
                                       "The final storage area number was not valid.");
            break;
        default:
            break;
    }
    if (myOwner->OnFSAreaCreated) myOwner->OnFSAreaCreated(myOwner, FName, text, static_cast<int>(respCode));
}

void TLoggerProxy::doCollectAreaDeleteAck(std::uint32_t transNum, std::uint32_t respCode) {
    TGenericRec rec;
    if (TakeRec(transNum, rec) && myOwner->OnAreaDeleted)
        myOwner->OnAreaDeleted(myOwner, FName, rec.Name, static_cast<int>(respCode));
}

void TLoggerProxy::doSelectiveManualPollAck(std::uint32_t transNum, std::uint32_t respCode) {
    TGenericRec rec;
    if (TakeRec(transNum, rec) && myOwner->OnAreaPolled)
        myOwner->OnAreaPolled(this, FName, rec.Name, static_cast<int>(respCode));
}

void TLoggerProxy::doSelectiveManualPollStatusNotification(std::uint32_t transNum, TQelMsg* msg) {
    if (!msg) return;
    const std::uint32_t expected = msg->readUInt31();
    const std::uint32_t stored = msg->readUInt31();
    if (msg->cmpEnd() > 0) return;
    for (auto& r : TransList)
        if (r.Number == transNum) {
            if (myOwner->OnAreaPollUpdate) myOwner->OnAreaPollUpdate(this, FName, r.Name, expected, stored);
            return;
        }
}

void TLoggerProxy::doCollectAreaResetAck(std::uint32_t transNum, std::uint32_t respCode) {
    TGenericRec rec;
    if (TakeRec(transNum, rec) && myOwner->OnAreaReset)
        myOwner->OnAreaReset(myOwner, FName, rec.Name, static_cast<int>(respCode));
}

void TLoggerProxy::doTableAreaCloneAck(std::uint32_t transNum, std::uint32_t respCode, TQelMsg* msg) {
    TCollectArea* area = AreaByTrans(transNum);
    std::string clone;
    if (respCode == 1 && msg) clone = cp::utf16_to_utf8(msg->readUnicodeString());
    if (myOwner->OnAreaCloned)
        myOwner->OnAreaCloned(myOwner, FName, area ? area->FName : std::string(), clone, static_cast<int>(respCode));
}

void TLoggerProxy::doDeviceAnnounceAccessLevel(std::uint32_t level) {
    if (myOwner->OnDeviceAccessLevel) myOwner->OnDeviceAccessLevel(myOwner, FName, level);
}

void TLoggerProxy::doMessageRejected(std::uint32_t Code, const std::string& reason, TQelMsg*) {
    myOwner->Error(caErrRejected, reason + " Code(" + std::to_string(Code) + ")");
}

void TLoggerProxy::onMessageNotHandled(TQelMsg* msg) {
    if (msg) msg->SetPosition(msg->Size());
    myOwner->Error(caErrNotHandled, "The server could not handle the message.");
}

void TLoggerProxy::doSessionClosed(std::uint32_t, const std::string&) { FIsClosing = true; }

// ---- TCollectAreaManager -------------------------------------------------------------------

TCollectAreaManager::TCollectAreaManager() = default;

TCollectAreaManager::~TCollectAreaManager() { Clear(); }

void TCollectAreaManager::Clear() { FLoggerList.clear(); }

void TCollectAreaManager::Error(std::int32_t code, const std::string& text) {
    if (OnError) OnError(this, code, text);
}

TLoggerProxy* TCollectAreaManager::FindLogger(std::string_view LoggerName) const {
    for (auto& l : FLoggerList)
        if (SameName(l->FName, LoggerName)) return l.get();
    return nullptr;
}

TCollectArea* TCollectAreaManager::Area(std::string_view LoggerName, std::string_view AreaName,
                                        TLoggerProxy** logger) const {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (logger) *logger = l;
    return l ? l->FindArea(AreaName) : nullptr;
}

std::string TCollectAreaManager::GetCollectAreas(std::string_view LoggerName) const {
    std::string out;
    if (TLoggerProxy* l = FindLogger(LoggerName))
        for (auto& a : l->CollectAreas) out += a->FName + "\n";
    return out;
}

std::int64_t TCollectAreaManager::ViewPersistence(std::string_view LoggerName, std::string_view AreaName) const {
    TCollectArea* a = Area(LoggerName, AreaName, nullptr);
    return a ? std::int64_t(a->FPersistence) : -1;
}

std::string TCollectAreaManager::ViewDefinedInLocLabels(std::string_view LoggerName) const {
    std::string out;
    if (TLoggerProxy* l = FindLogger(LoggerName))
        for (auto& r : l->InLocList) out += r.Name + "\n";
    return out;
}

int TCollectAreaManager::ViewInLocLabelId(std::string_view LoggerName, std::string_view InLocLabel) const {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return -1;
    int id = -1;
    for (auto& r : l->InLocList)
        if (r.Name == InLocLabel) id = static_cast<int>(r.Number);
    return id;
}

// ---- commands ---------------------------------------------------------------------------------

bool TCollectAreaManager::CreateFSCollectArea(std::string_view LoggerName, std::string_view AreaName,
                                              std::uint32_t fsArea, bool permanent) {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return false;
    l->FinalStorageAreaCreateCmd(NextTransNumber(), cp::utf8_to_utf16(AreaName), fsArea, permanent, true);
    return true;
}

TQelStream TCollectAreaManager::InLocList(const TLoggerProxy* logger, std::string_view labels, std::uint32_t* countOut) {
    TQelStream entries;
    std::uint32_t count = 0;
    for (const std::string& label : text::split_lines(labels)) {
        std::int64_t number = -1;
        if (logger)
            for (auto& r : logger->InLocList)
                if (r.Name == label) number = r.Number;
        if (number < 0 && label.rfind("InputLocation_", 0) == 0) {
            std::int64_t n = WholeNumber(std::string_view(label).substr(label.find('_') + 1));
            if (n >= 0 && n <= 0xFFFF) number = n;
        }
        if (number < 0) continue;
        entries.appendUint2(static_cast<std::uint16_t>(number));
        entries.appendUnicodeString(cp::utf8_to_utf16(label));
        ++count;
    }
    TQelStream out;
    out.appendUInt31(count);
    out.Write(entries.Memory(), entries.Size());
    if (countOut) *countOut = count;
    return out;
}

bool TCollectAreaManager::CreateInLocsCollectArea(std::string_view LoggerName, std::string_view AreaName,
                                                  std::string_view inLocLabels) {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return false;
    l->InputLocationsAreaCreateCmd(NextTransNumber(), cp::utf8_to_utf16(AreaName), false, InLocList(l, inLocLabels),
                                   true);
    return true;
}

bool TCollectAreaManager::ResetCollectArea(std::string_view LoggerName, std::string_view AreaName) {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return false;
    if (l->FindArea(AreaName)) {
        const std::uint32_t t = NextTransNumber();
        l->TransList.push_back({t, std::string(AreaName)});
        l->CollectAreaResetCmd(t, cp::utf8_to_utf16(AreaName));
    }
    return true;
}

bool TCollectAreaManager::DeleteCollectArea(std::string_view LoggerName, std::string_view AreaName) {
    TLoggerProxy* l = nullptr;
    if (!Area(LoggerName, AreaName, &l)) return false;
    const std::uint32_t t = NextTransNumber();
    l->TransList.push_back({t, std::string(AreaName)});
    l->CollectAreaDeleteCmd(t, cp::utf8_to_utf16(AreaName));
    return true;
}

bool TCollectAreaManager::PollCollectArea(std::string_view LoggerName, std::string_view AreaName, bool sendUpdates) {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return false;
    std::string name;
    if (l->FindArea(AreaName)) {
        name = AreaName;
    } else {
        for (auto& a : l->CollectAreas)
            if (std::find(a->FTablesWritten.begin(), a->FTablesWritten.end(), AreaName) != a->FTablesWritten.end()) {
                name = a->FName;
                break;
            }
        if (name.empty()) return false;
    }
    const std::uint32_t t = NextTransNumber();
    l->TransList.push_back({t, name});
    l->SelectiveManualPollCmd(t, cp::utf8_to_utf16(name), 3, sendUpdates);
    return true;
}

bool TCollectAreaManager::StopAreaPoll(std::string_view LoggerName, std::string_view AreaName) {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return false;
    for (auto& r : l->TransList)
        if (r.Name == AreaName) {
            l->SelectiveManualPollStopCmd(r.Number);
            return true;
        }
    return false;
}

bool TCollectAreaManager::CloneCollectArea(std::string_view LoggerName, std::string_view AreaName,
                                           std::string_view CloneName, bool copyCache) {
    TLoggerProxy* l = nullptr;
    TCollectArea* a = Area(LoggerName, AreaName, &l);
    if (!a) return false;
    a->FClonedTransNum = NextTransNumber();
    l->TableAreaCloneCmd(a->FClonedTransNum, cp::utf8_to_utf16(AreaName), cp::utf8_to_utf16(CloneName), false,
                         copyCache);
    return true;
}

TQelStream TCollectAreaManager::CloneFieldList(std::string_view fields, std::uint32_t& numFields) {
    std::vector<std::string> lines = text::split_lines(fields);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const std::string& a, const std::string& b) { return text::less(a, b); });
    TQelStream out;
    numFields = 0;
    for (const std::string& line : lines) {
        const std::size_t open = line.find('(');
        out.appendUnicodeString(cp::utf8_to_utf16(line.substr(0, open)));
        std::vector<std::uint32_t> indices;
        if (open != std::string::npos) {
            const std::size_t close = line.find(')', open);
            std::string inner = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
            std::size_t s = 0;
            while (s <= inner.size()) {
                std::size_t e = inner.find(',', s);
                if (e == std::string::npos) e = inner.size();
                std::string piece = inner.substr(s, e - s);
                piece.erase(0, piece.find_first_not_of(' '));
                piece.erase(piece.find_last_not_of(' ') + 1);
                std::int64_t v = WholeNumber(piece);
                if (v >= 0) indices.push_back(static_cast<std::uint32_t>(v));
                s = e + 1;
            }
        }
        out.appendUInt31(static_cast<std::uint32_t>(indices.size()));
        for (auto i : indices) out.appendUInt31(i);
        ++numFields;
    }
    return out;
}

bool TCollectAreaManager::CloneCollectArea(std::string_view LoggerName, std::string_view AreaName,
                                           std::string_view CloneName, std::string_view fields,
                                           std::uint32_t startOpt, std::uint32_t fileMark, std::uint32_t recNum,
                                           std::int64_t startDate) {
    TLoggerProxy* l = nullptr;
    TCollectArea* a = Area(LoggerName, AreaName, &l);
    if (!a) return false;
    std::uint32_t numFields = 0;
    TQelStream list = CloneFieldList(fields, numFields);
    a->FClonedTransNum = NextTransNumber();
    l->TableAreaCloneExCmd(a->FClonedTransNum, cp::utf8_to_utf16(AreaName), cp::utf8_to_utf16(CloneName), false, list,
                           numFields, startOpt, fileMark, recNum, startDate);
    return true;
}

// ---- settings ---------------------------------------------------------------------------------

bool TCollectAreaManager::ReadAreaSettings(TQelStream& m, TCollectArea& area) {
    std::uint32_t count = 0;
    if (!ReadBoundedCount(m, kMinSetting, count)) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (m.Remaining() < kMinSetting) return false;
        const std::uint32_t id = m.readUInt31();
        const std::uint32_t len = m.readUInt31();
        if (len > m.Remaining()) return false;
        const std::size_t end = m.Position() + len;
        // The value is read from a copy of its own bytes, so that a value
        // shorter or longer than its kind never moves the next setting.
        TQelStream v(m.Memory() + m.Position(), len);
        m.SetPosition(end);
        switch (id) {
#define QEL_AREA_READ_Bool(Field) area.Field = v.readBool()
#define QEL_AREA_READ_Int(Field) area.Field = v.readUInt31()
#define QEL_AREA_READ_Ascii(Field) area.Field = v.readAsciiString()
#define QEL_AREA_READ_CASE(Id, Field, Getter, Setter, Kind, Default) \
    case Id: QEL_AREA_READ_##Kind(Field); break;
#define QEL_AREA_READ_RO_CASE(Id, Field, Getter, Kind, Default) \
    case Id: QEL_AREA_READ_##Kind(Field); break;
            QEL_AREA_SETTABLE(QEL_AREA_READ_CASE)
            QEL_AREA_READONLY(QEL_AREA_READ_RO_CASE)
#undef QEL_AREA_READ_CASE
#undef QEL_AREA_READ_RO_CASE
        case 1:
        case 35: {
            std::vector<std::string>& list = id == 1 ? area.FTablesWritten : area.FSnapShots;
            list.clear();
            std::uint32_t n = 0;
            if (!ReadBoundedCount(v, 4, n)) break;
            for (std::uint32_t k = 0; k < n && v.Remaining() >= 4; ++k)
                list.push_back(id == 1 ? cp::utf16_to_utf8(v.readUnicodeString()) : v.readAsciiString());
            break;
        }
        case 14: {
            area.FInlocIds.clear();
            std::uint32_t n = 0;
            if (!ReadBoundedCount(v, 6, n)) break;
            for (std::uint32_t k = 0; k < n && v.Remaining() >= 6; ++k) {
                TGenericRec r;
                r.Number = v.readUint2();
                r.Name = cp::utf16_to_utf8(v.readUnicodeString());
                area.FInlocIds.push_back(std::move(r));
            }
            break;
        }
        default: break;  // unknown: skipped by its length
        }
    }
    return true;
}

bool TCollectAreaManager::SendSetting(std::string_view LoggerName, std::string_view AreaName, std::uint32_t id,
                                      const TQelStream& value) {
    TLoggerProxy* l = nullptr;
    TCollectArea* a = Area(LoggerName, AreaName, &l);
    if (!a) return false;
    TQelStream block;
    block.appendUInt31(1);
    block.appendUInt31(id);
    block.appendUInt31(static_cast<std::uint32_t>(value.Size()));
    block.Write(value.Memory(), value.Size());
    l->CollectAreaSettingsSetCmd(a->FTransNum, cp::utf8_to_utf16(a->FName), block);
    return true;
}

#define QEL_AREA_ENCODE_Bool(s, v) s.appendBool(v)
#define QEL_AREA_ENCODE_Int(s, v) s.appendUInt31(v)
#define QEL_AREA_ENCODE_Ascii(s, v) s.appendAsciiString(v)
#define QEL_AREA_VALUE_Bool(a, Field) a->Field
#define QEL_AREA_VALUE_Int(a, Field) std::int64_t(a->Field)
#define QEL_AREA_VALUE_Ascii(a, Field) a->Field

#define QEL_AREA_DEFINE_RO_ACCESSORS(Id, Field, Getter, Kind, Default)                                          \
    QEL_AREA_GET_##Kind TCollectAreaManager::Getter(std::string_view LoggerName, std::string_view AreaName) const { \
        TCollectArea* a = Area(LoggerName, AreaName, nullptr);                                                  \
        return a ? QEL_AREA_GET_##Kind(QEL_AREA_VALUE_##Kind(a, Field)) : QEL_AREA_GET_##Kind(Default);         \
    }
QEL_AREA_READONLY(QEL_AREA_DEFINE_RO_ACCESSORS)
#undef QEL_AREA_DEFINE_RO_ACCESSORS

// GetScheduleEnabled (id 2) also takes the name of a table the area writes.
#define QEL_AREA_DEFINE_SETTER(Id, Field, Getter, Setter, Kind, Default)                                        \
    bool TCollectAreaManager::Setter(std::string_view LoggerName, std::string_view AreaName,                    \
                                     QEL_AREA_SET_##Kind Value) {                                               \
        TQelStream s;                                                                                           \
        QEL_AREA_ENCODE_##Kind(s, Value);                                                                       \
        return SendSetting(LoggerName, AreaName, Id, s);                                                        \
    }
#define QEL_AREA_DEFINE_GETTER(Id, Field, Getter, Setter, Kind, Default)                                        \
    QEL_AREA_GET_##Kind TCollectAreaManager::Getter(std::string_view LoggerName, std::string_view AreaName) const { \
        TCollectArea* a = Area(LoggerName, AreaName, nullptr);                                                  \
        if (!a && Id == 2) a = AreaByTable(LoggerName, AreaName);                                               \
        return a ? QEL_AREA_GET_##Kind(QEL_AREA_VALUE_##Kind(a, Field)) : QEL_AREA_GET_##Kind(Default);         \
    }
QEL_AREA_SETTABLE(QEL_AREA_DEFINE_SETTER)
QEL_AREA_SETTABLE(QEL_AREA_DEFINE_GETTER)
#undef QEL_AREA_DEFINE_SETTER
#undef QEL_AREA_DEFINE_GETTER

TCollectArea* TCollectAreaManager::AreaByTable(std::string_view LoggerName, std::string_view TableName) const {
    TLoggerProxy* l = FindLogger(LoggerName);
    if (!l) return nullptr;
    for (auto& a : l->CollectAreas)
        for (auto& t : a->FTablesWritten)
            if (SameName(t, TableName)) return a.get();
    return nullptr;
}

bool TCollectAreaManager::SetInlocIds(std::string_view LoggerName, std::string_view AreaName,
                                      std::string_view labels) {
    TLoggerProxy* l = FindLogger(LoggerName);
    return SendSetting(LoggerName, AreaName, 14, InLocList(l, labels));
}

std::string TCollectAreaManager::GetTablesWritten(std::string_view LoggerName, std::string_view AreaName) const {
    TCollectArea* a = Area(LoggerName, AreaName, nullptr);
    return a ? JoinLines(a->FTablesWritten) : std::string();
}

std::string TCollectAreaManager::GetInlocIds(std::string_view LoggerName, std::string_view AreaName) const {
    TCollectArea* a = Area(LoggerName, AreaName, nullptr);
    if (!a) return {};
    std::string out;
    for (auto& r : a->FInlocIds) out += r.Name + "\n";
    return out;
}

std::string TCollectAreaManager::GetSnapShots(std::string_view LoggerName, std::string_view AreaName) const {
    TCollectArea* a = Area(LoggerName, AreaName, nullptr);
    return a ? JoinLines(a->FSnapShots) : std::string();
}

void TCollectAreaManager::StartAreaMonitor(TLoggerProxy& logger, TCollectArea& area) {
    if (area.FTransNum != 0) logger.CollectAreaSettingsEnumerateStopCmd(area.FTransNum);
    area.FTransNum = NextTransNumber();
    logger.CollectAreaSettingsEnumerateStartCmd(area.FTransNum, cp::utf8_to_utf16(area.FName));
}

void TCollectAreaManager::SetMonitorSettings(bool Value) {
    if (Value == FMonitorSettings) return;
    FMonitorSettings = Value;
    for (auto& l : FLoggerList) {
        if (!FDeviceToMonitor.empty() && !SameName(l->FName, FDeviceToMonitor)) continue;
        for (auto& a : l->CollectAreas) {
            if (Value)
                StartAreaMonitor(*l, *a);
            else
                l->CollectAreaSettingsEnumerateStopCmd(a->FTransNum);
        }
    }
}

bool TCollectAreaManager::MonitorAreaSettings(std::string_view LoggerName, std::string_view areaName) {
    if (FMonitorSettings) return false;
    TLoggerProxy* l = nullptr;
    TCollectArea* a = Area(LoggerName, areaName, &l);
    if (!a) return false;
    StartAreaMonitor(*l, *a);
    return true;
}

bool TCollectAreaManager::StopMonitoringArea(std::string_view LoggerName, std::string_view areaName) {
    if (FMonitorSettings) return false;
    TLoggerProxy* l = nullptr;
    TCollectArea* a = Area(LoggerName, areaName, &l);
    if (!a) return false;
    l->CollectAreaSettingsEnumerateStopCmd(a->FTransNum);
    return true;
}

// ---- client-base handlers ----------------------------------------------------------------------

void TCollectAreaManager::LogOnAck(std::uint32_t, bool Status, bool) {
    if (Status) {
        if (Server()) Server()->EnumerateNetworkMapCmd();
    } else {
        Error(caErrLogon, "Failed to log on to the specified server.");
    }
}

void TCollectAreaManager::NetworkMapNotification(TQelMsg* msg) {
    if (!msg) return;
    for (std::size_t i = FLoggerList.size(); i-- > 0;)
        if (FLoggerList[i]->FIsClosing) FLoggerList.erase(FLoggerList.begin() + std::ptrdiff_t(i));
    msg->readUInt31();  // map version
    msg->readUInt31();  // agent transaction
    std::uint32_t count = 0;
    if (!ReadBoundedCount(*msg, kMinDevice, count)) {
        NotAtEndOfMap(msg);
        return;
    }
    std::vector<std::string> seen;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::int32_t type = static_cast<std::int32_t>(msg->readUInt31());
        msg->readUInt31();  // object id
        std::string name = cp::utf16_to_utf8(msg->readUnicodeString());
        msg->readUInt31();  // level
        if (msg->cmpEnd() > 0) break;
        const TOvsDevType devType = TOrvaneDevice::IntToDevType(type);
        if (!TOrvaneDevice::IsALogger(devType) && type != std::int32_t(kStorageModule)) continue;
        seen.push_back(name);
        if (FindLogger(name)) continue;
        std::unique_ptr<TLoggerProxy> proxy;
        try {
            proxy = std::make_unique<TLoggerProxy>(Server(), name, devType, this);
        } catch (const std::exception& e) {
            // The rest of the map is still read; this logger comes back with
            // the next map once its session can be opened.
            Error(caErrSessionOpen, e.what());
            continue;
        }
        proxy->CollectAreasEnumerateStartCmd(NextTransNumber());
        proxy->SettingsEnumerateStartCmd(NextTransNumber(), false, false);
        FLoggerList.push_back(std::move(proxy));
    }
    for (std::size_t i = FLoggerList.size(); i-- > 0;) {
        const bool listed = std::any_of(seen.begin(), seen.end(),
                                        [&](const std::string& n) { return SameName(n, FLoggerList[i]->FName); });
        if (!listed) FLoggerList.erase(FLoggerList.begin() + std::ptrdiff_t(i));
    }
    NotAtEndOfMap(msg);
}

void TCollectAreaManager::NotAtEndOfMap(TQelMsg* msg) {
    if (msg->cmpEnd() == 0) return;
    msg->SetPosition(msg->Size());
    Error(caErrNotAtEnd, "Internal Error! Not at end of message in \"NetworkMapNotification\"");
}

void TCollectAreaManager::AnnounceAccessLevel(std::uint32_t level) {
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

void TCollectAreaManager::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    Error(caErrRejected, reason);
}

void TCollectAreaManager::QelMsgWasNotHandled(TQelMsg*) {
    Error(caErrNotHandled, "The server was unable to handle the message sent to it.");
}

void TCollectAreaManager::OpenActiveDataBrokerSessionAck(std::uint32_t, std::uint32_t) {}

}  // namespace quorvel
