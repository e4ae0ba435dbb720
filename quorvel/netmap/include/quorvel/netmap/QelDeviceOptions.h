// The server computer's serial ports (with friendly names), TAPI lines,
// dialling countries, current location and modem names, fetched once per
// logon by one shared hidden server client and relayed to every
// TQelDeviceOptions component; the port list is refreshed on every serial
// device arrival or removal. Friendly port names come only from servers
// after 1.3.11.4 (older ones send the port names alone).
#pragma once

#include "quorvel/client/QelClientBase.h"
#include "quorvel/netmap/QelDeviceSettings.h"   // TOVDtapiCountryCode

#include "qel/platform/devnotify.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quorvel {

// Observer codes (tag: a const std::vector<std::string>* valid during the
// call; code 18: a const std::string*).
inline constexpr std::uint32_t doTapiLines = 10;
inline constexpr std::uint32_t doCountries = 11;        // entries "name=code"
inline constexpr std::uint32_t doComPortNames = 12;
inline constexpr std::uint32_t doModemNames = 13;
inline constexpr std::uint32_t doTranslatedDialString = 18;   // only to the asker
inline constexpr std::uint32_t doComPortFriendlyNames = 54;

using TDeviceNotifier = qel::platform::DeviceNotifier;

class TQelDeviceOptions;

class TDeviceOptionsSingleton : public TQelClientBase {
public:
    // Reference counting: the first NewInstance creates the instance, each
    // one counts a reference; the last FreeInstance destroys it.
    static TDeviceOptionsSingleton* NewInstance();
    static void FreeInstance();
    static int RefCount();

    void RefreshComports();
    void RefreshModems();
    void RefreshTapiLines();
    void TranslateDialingString(TQelDeviceOptions* CallingObject, const std::string& LineName,
                                std::uint32_t CountryCode, const std::string& AreaCode,
                                const std::string& PhoneNumber);
    // Drops the pending translations of an asker that goes away.
    void ForgetAsker(TQelDeviceOptions* CallingObject);
    std::string GetComportFriendlyName(const std::string& portName) const;
    std::string GetComportName(const std::string& friendlyName) const;

    const std::vector<std::string>& ComPortNames() const { return FComPortNames; }
    const std::vector<std::string>& ComPortFriendlyNames() const { return FComPortFriendlyNames; }
    const std::vector<std::string>& ModemNames() const { return FModemNames; }
    const std::vector<std::string>& TapiLines() const { return FTapiLinesList; }
    const std::vector<std::string>& Countries() const { return FCountriesList; }
    std::uint32_t CountryCode() const { return FCountryCode; }
    const std::string& CountryName() const { return FCountryName; }
    const std::string& AreaCode() const { return FAreaCode; }
    TDeviceNotifier& DeviceNotifier() { return FDeviceNotifier; }

    // ---- handlers ----------------------------------------------------------
    void LogOnAck(QEL_PRM_LOGON) override;
    void ListComPortsAck(QEL_PRM_DEFMSG) override;
    void EnumerateCountriesAck(QEL_PRM_DEFMSG) override;
    void GetCurrentLocaleAck(QEL_PRM_TRANSMSG) override;
    void EnumerateTAPILinesLineAddedNotification(QEL_PRM_TRANSMSG) override;
    void EnumerateTAPILinesLineRemovedNotification(QEL_PRM_TRANSMSG) override;
    void ModemEnumerateAck(QEL_PRM_TRANSMSG) override;
    void ModemChangedNotification(QEL_PRM_MSG) override;
    void TranslateDialingStringAck(QEL_PRM_DEFMSG) override;

private:
    TDeviceOptionsSingleton();
    ~TDeviceOptionsSingleton() override = default;
    bool CanRefresh() const;

    std::vector<std::string> FComPortNames;
    std::vector<std::string> FComPortFriendlyNames;
    std::vector<std::string> FModemNames;
    std::vector<std::string> FTapiLinesList;    // sorted, no duplicates
    std::vector<std::string> FCountriesList;    // sorted, no duplicates
    std::uint32_t FCountryCode = 0;
    std::string FCountryName;
    std::string FAreaCode;
    std::map<std::uint64_t, TQelDeviceOptions*> FOutstandingTransactionList;
    std::int32_t TapiEnumerateTransNum = -1;
    TDeviceNotifier FDeviceNotifier{"tty"};
};

class TQelDeviceOptions : public iObserver, public iSubject {
public:
    TQelDeviceOptions();
    ~TQelDeviceOptions() override;
    TQelDeviceOptions(const TQelDeviceOptions&) = delete;
    TQelDeviceOptions& operator=(const TQelDeviceOptions&) = delete;

    TServerConnection* ServerConnection() const { return FShared->ServerConnection(); }
    void SetServerConnection(TServerConnection* connection) { FShared->SetServerConnection(connection); }
    TQelOrvaneProxy* Server() const { return FShared->Server(); }
    std::uint32_t CountryCode() const { return FShared->CountryCode(); }
    std::string CountryName() const { return FShared->CountryName(); }
    std::string AreaCode() const { return FShared->AreaCode(); }
    // The shared lists as text, one entry per line.
    std::string TapiLines() const;
    std::string Countries() const;
    std::string ComPortNames() const;
    std::string ComPortFriendlyNames() const;
    std::string ModemNames() const;
    std::string GetComportFriendlyName(const std::string& portName) const {
        return FShared->GetComportFriendlyName(portName);
    }
    std::string GetComportName(const std::string& friendlyName) const { return FShared->GetComportName(friendlyName); }
    // "name=code" -> its parts; throws std::invalid_argument when no number follows "=".
    static TOVDtapiCountryCode parseCountryItemText(const std::string& countryText);

    void RefreshComports() { FShared->RefreshComports(); }
    void RefreshModems() { FShared->RefreshModems(); }
    void RefreshTapiLines() { FShared->RefreshTapiLines(); }
    void TranslateDialingString(const std::string& LineName, std::uint32_t CountryCode, const std::string& AreaCode,
                                const std::string& PhoneNumber) {
        FShared->TranslateDialingString(this, LineName, CountryCode, AreaCode, PhoneNumber);
    }
    TDeviceOptionsSingleton& Shared() const { return *FShared; }

    // ---- iObserver / iSubject ------------------------------------------------
    void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override;
    TObsMessages GetSubscribedMessages() override { return TObsMessages().set(); }
    // A new observer gets the lists known so far at once (11, 10, 12, 54, 13).
    void Subscribe(iObserver* Observer) override;
    void UnSubscribe(iObserver* Observer) override { FObservers.remove(Observer); }
    void NotifySubscribers(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) override {
        FObservers.notify(Sender, ObsMessage, tag);
    }

private:
    TDeviceOptionsSingleton* FShared;
    TObserverList FObservers;
};

}  // namespace quorvel
