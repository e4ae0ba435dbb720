// The server's modem database: built-in (read-only) and custom entries,
// loaded after every logon and every change, with add, change and delete
// of custom entries.
#pragma once

#include "quorvel/client/QelClientBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

class TModemInfo {
public:
    TModemInfo(std::string TypeName, std::string Reset1, std::string Init1, bool Custom1)
        : FTypeName(std::move(TypeName)), FReset(std::move(Reset1)), FInit(std::move(Init1)), FCustom(Custom1) {}
    const std::string& TypeName() const { return FTypeName; }
    const std::string& Reset() const { return FReset; }
    const std::string& Init() const { return FInit; }
    bool Custom() const { return FCustom; }

private:
    std::string FTypeName, FReset, FInit;
    bool FCustom;
};

using TModemEvent = std::function<void(void* Sender, const std::string& name)>;
using TModemNotifyEvent = std::function<void(void* Sender)>;
using TModemAccessEvent = std::function<void(void* Sender, std::uint32_t level)>;

// The texts of the error codes reported through OnError (2 to 10).
std::string ModemErrorText(std::uint32_t code);

class TModemSettings : public TQelClientBase {
public:
    TModemSettings() = default;

    // OnError (of the client base) reports the codes of ModemErrorText.
    // A load asks for each listed name's information under a transaction of
    // its own; OnModemListAvailable fires when every reply has come ("not
    // found" ones count and keep no information), at once for an empty
    // database.
    TModemEvent OnModemChanged, OnModemAdded, OnModemDeleted;
    TModemNotifyEvent OnModemListAvailable;
    TModemAccessEvent OnAnnounceAccessLevel;

    void AddModem(const std::string& name, const std::string& reset, const std::string& init);
    void ChangeModem(const std::string& name, const std::string& reset, const std::string& init);
    void DeleteModem(const std::string& name);
    // Index of the name (compared without ASCII case), -1 when absent.
    int GetIndexOf(const std::string& name) const;
    // The entry at index: null while (or when) the server gave no information
    // for it; std::out_of_range "Index out of bounds" outside the list.
    const TModemInfo* Modems(int index) const;
    // The names, one per line, in server order.
    std::string ModemString() const;
    int ModemCount() const { return static_cast<int>(ModemList.size()); }
    std::uint32_t Accesslevel() const { return FAccessLevel; }
    // Information replies counted in the current load.
    int MessagesReceived() const { return FMessagesReceived; }

    // ---- handlers ----------------------------------------------------------
    void LogOnAck(QEL_PRM_LOGON) override;
    void ModemEnumerateAck(QEL_PRM_TRANSMSG) override;
    void ModemGetInformationAck(QEL_PRM_TRANSMSG) override;
    void ModemAddAck(QEL_PRM_DEF) override;
    void ModemChangeAck(QEL_PRM_DEF) override;
    void ModemDeleteAck(QEL_PRM_DEF) override;
    void ModemChangedNotification(QEL_PRM_MSG) override;
    void MessageRejectedNotification(QEL_PRM_REJ) override;
    void AnnounceAccessLevel(QEL_PRM_ANN) override;

private:
    void Error(std::uint32_t code);

    std::vector<std::pair<std::string, std::unique_ptr<TModemInfo>>> ModemList;
    // The information requests of the current load: transaction -> name.
    std::map<std::uint32_t, std::string> FPendingInfo;
    int FMessagesReceived = 0;
    std::uint32_t FAccessLevel = 0;
};

// What the modem-database window enables: custom entries are editable at
// access level 4000 and above, built-in ones never.
struct TModemButtons {
    bool New = false, Delete = false, Edits = false, SaveCancel = false;
    bool operator==(const TModemButtons&) const = default;
};
inline constexpr std::uint32_t kModemEditAccessLevel = 4000;
TModemButtons ModemButtonRule(bool selected, bool custom, bool editing, std::uint32_t accessLevel);
// "New Modem", or "New Modem" followed by 1, 2 ... : the first one not listed.
std::string ProposeNewModemName(const TModemSettings& modems, const std::string& base = "New Modem");

}  // namespace quorvel
