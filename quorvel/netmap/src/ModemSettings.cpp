#include "quorvel/netmap/ModemSettings.h"

#include "qel/platform/codepage.h"
#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <stdexcept>

namespace quorvel {

namespace {

using qel::platform::codepage::utf16_to_utf8;
using qel::platform::codepage::utf8_to_utf16;

// Acknowledgement outcome -> error code, by command; 1 is success.
std::uint32_t ErrorOf(std::uint32_t respCode, std::initializer_list<std::uint32_t> codes) {
    if (respCode >= 2 && respCode - 2 < codes.size()) return *(codes.begin() + (respCode - 2));
    return 10;
}

}  // namespace

std::string ModemErrorText(std::uint32_t code) {
    switch (code) {
        case 2: return "An invalid modem type was specified.";
        case 3: return "The modem is already defined.";
        case 4: return "The modem was not found.";
        case 5: return "The modem is read only and cannot be changed.";
        case 6: return "Invalid characters found in the modem settings.";
        case 7: return "The modem does not exist.";
        case 8: return "The modem is in use and cannot be deleted.";
        case 9: return "The specified modem cannot be deleted.";
        default: return "Internal Error - Response Code not yet Implemented.";
    }
}

void TModemSettings::AddModem(const std::string& name, const std::string& reset, const std::string& init) {
    if (Server()) Server()->ModemAddCmd(NextTransNumber(), utf8_to_utf16(name), reset, init);
}

void TModemSettings::ChangeModem(const std::string& name, const std::string& reset, const std::string& init) {
    if (Server()) Server()->ModemChangeCmd(NextTransNumber(), utf8_to_utf16(name), reset, init);
}

void TModemSettings::DeleteModem(const std::string& name) {
    if (Server()) Server()->ModemDeleteCmd(NextTransNumber(), utf8_to_utf16(name));
}

int TModemSettings::GetIndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < ModemList.size(); ++i)
        if (text::same(ModemList[i].first, name)) return static_cast<int>(i);
    return -1;
}

const TModemInfo* TModemSettings::Modems(int index) const {
    if (index < 0 || index >= ModemCount()) throw std::out_of_range("Index out of bounds");
    return ModemList[static_cast<std::size_t>(index)].second.get();
}

std::string TModemSettings::ModemString() const {
    std::string out;
    for (auto& [name, info] : ModemList) out += name + "\r\n";
    return out;
}

void TModemSettings::LogOnAck(std::uint32_t, bool, bool) {
    if (Server()) Server()->ModemEnumerateCmd(NextTransNumber());
}

// Each name gets an information request of its own transaction, so that a
// reply finds its entry by the transaction whatever the order of arrival.
// Only a found entry counts: a load in which some entry was not found never
// becomes available (the server's change notification brings a new load).
void TModemSettings::ModemEnumerateAck(std::uint32_t, TQelMsg* msg) {
    std::uint32_t count = msg->readUInt31();
    count = static_cast<std::uint32_t>(std::min<std::size_t>(count, msg->Remaining() / 4));
    FMessagesReceived = 0;
    ModemList.clear();
    FPendingInfo.clear();
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 4; ++i) {
        std::u16string name = msg->readUnicodeString();
        ModemList.emplace_back(utf16_to_utf8(name), nullptr);
        if (!Server()) continue;
        std::uint32_t t = NextTransNumber();
        FPendingInfo[t] = ModemList.back().first;
        Server()->ModemGetInformationCmd(t, name);
    }
    // An empty database is complete at once.
    if (ModemList.empty() && OnModemListAvailable) OnModemListAvailable(this);
}

void TModemSettings::ModemGetInformationAck(std::uint32_t transNum, TQelMsg* msg) {
    auto it = FPendingInfo.find(transNum);
    if (it == FPendingInfo.end()) return;   // a reply of an earlier load
    const std::string name = it->second;
    FPendingInfo.erase(it);
    if (msg->readBool()) {
        std::string reset = msg->readAsciiString();
        std::string init = msg->readAsciiString();
        bool custom = msg->readBool();
        int index = GetIndexOf(name);
        if (index >= 0)
            ModemList[static_cast<std::size_t>(index)].second =
                std::make_unique<TModemInfo>(name, std::move(reset), std::move(init), custom);
        ++FMessagesReceived;
        if (FMessagesReceived == ModemCount() && OnModemListAvailable) OnModemListAvailable(this);
    }
}

void TModemSettings::Error(std::uint32_t code) {
    if (OnError) OnError(this, static_cast<std::int32_t>(code), ModemErrorText(code));
}

void TModemSettings::ModemAddAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode != 1) Error(ErrorOf(respCode, {2, 3}));
}

void TModemSettings::ModemChangeAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode != 1) Error(ErrorOf(respCode, {4, 5, 6}));
}

void TModemSettings::ModemDeleteAck(std::uint32_t, std::uint32_t respCode) {
    if (respCode != 1) Error(ErrorOf(respCode, {7, 8, 9}));
}

void TModemSettings::ModemChangedNotification(TQelMsg* msg) {
    const std::string name = utf16_to_utf8(msg->readUnicodeString());
    const std::uint32_t kind = msg->readUInt31();
    if (Server()) Server()->ModemEnumerateCmd(NextTransNumber());
    const TModemEvent* event = kind == 1 ? &OnModemChanged : kind == 2 ? &OnModemAdded : kind == 3 ? &OnModemDeleted : nullptr;
    if (event && *event) (*event)(this, name);
}

void TModemSettings::MessageRejectedNotification(TQelMsg*, std::uint32_t, const std::string& reason) {
    if (OnError) OnError(this, 4, reason);
}

void TModemSettings::AnnounceAccessLevel(std::uint32_t level) {
    FAccessLevel = level;
    if (OnAnnounceAccessLevel) OnAnnounceAccessLevel(this, level);
}

TModemButtons ModemButtonRule(bool selected, bool custom, bool editing, std::uint32_t accessLevel) {
    const bool mayEdit = accessLevel >= kModemEditAccessLevel;
    const bool editable = selected && custom && mayEdit;
    return {!editing && mayEdit, editable && !editing, editable, editing && editable};
}

std::string ProposeNewModemName(const TModemSettings& modems, const std::string& base) {
    std::string name = base;
    for (int n = 1; modems.GetIndexOf(name) >= 0; ++n) name = base + std::to_string(n);
    return name;
}

}  // namespace quorvel
