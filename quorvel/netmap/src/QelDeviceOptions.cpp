#include "quorvel/netmap/QelDeviceOptions.h"

#include "qel/platform/codepage.h"
#include "quorvel/client/QelStream.h"

#include <algorithm>
#include <stdexcept>

namespace quorvel {

namespace {

TDeviceOptionsSingleton* gInstance = nullptr;
int gRefCount = 0;

// Servers after this one send a friendly name beside each port name.
constexpr TServerVersion kFriendlyNamesAfter{1, 3, 11, 4};

void AddSorted(std::vector<std::string>& list, const std::string& entry) {
    auto it = std::lower_bound(list.begin(), list.end(), entry);
    if (it == list.end() || *it != entry) list.insert(it, entry);
}

// A count from the wire, cut to how many entries of at least entrySize bytes
// the rest of the message can hold; the loops also stop where the message
// ends.

std::string Lines(const std::vector<std::string>& list) {
    std::string out;
    for (auto& s : list) out += s + "\r\n";
    return out;
}

std::intptr_t Tag(const void* p) { return reinterpret_cast<std::intptr_t>(p); }

}  // namespace

// ---- shared instance ----------------------------------------------------------

TDeviceOptionsSingleton::TDeviceOptionsSingleton() = default;

TDeviceOptionsSingleton* TDeviceOptionsSingleton::NewInstance() {
    if (!gInstance) gInstance = new TDeviceOptionsSingleton();
    ++gRefCount;
    gInstance->FDeviceNotifier.OnDeviceArrival = [](const std::string&) { gInstance->RefreshComports(); };
    gInstance->FDeviceNotifier.OnDeviceRemoval = [](const std::string&) { gInstance->RefreshComports(); };
    return gInstance;
}

void TDeviceOptionsSingleton::FreeInstance() {
    if (!gInstance || --gRefCount > 0) return;
    delete gInstance;
    gInstance = nullptr;
    gRefCount = 0;
}

int TDeviceOptionsSingleton::RefCount() { return gRefCount; }

bool TDeviceOptionsSingleton::CanRefresh() const {
    return ServerConnection() && ServerConnection()->Connected() && Server();
}

void TDeviceOptionsSingleton::RefreshComports() {
    if (CanRefresh()) Server()->ListComPortsCmd(NextTransNumber(), true);
}

void TDeviceOptionsSingleton::RefreshModems() {
    if (CanRefresh()) Server()->ModemEnumerateCmd(NextTransNumber());
}

void TDeviceOptionsSingleton::RefreshTapiLines() {
    if (!CanRefresh()) return;
    if (TapiEnumerateTransNum >= 0) Server()->EnumerateTAPILinesStopCmd(static_cast<std::uint32_t>(TapiEnumerateTransNum));
    TapiEnumerateTransNum = static_cast<std::int32_t>(NextTransNumber());
    Server()->EnumerateTAPILinesStartCmd(static_cast<std::uint32_t>(TapiEnumerateTransNum));
}

void TDeviceOptionsSingleton::TranslateDialingString(TQelDeviceOptions* CallingObject, const std::string& LineName,
                                                     std::uint32_t CountryCode, const std::string& AreaCode,
                                                     const std::string& PhoneNumber) {
    if (!Server()) return;
    std::uint32_t t = NextTransNumber();
    FOutstandingTransactionList[t] = CallingObject;
    Server()->TranslateDialingStringCmd(t, LineName, CountryCode, AreaCode, PhoneNumber);
}

void TDeviceOptionsSingleton::ForgetAsker(TQelDeviceOptions* CallingObject) {
    std::erase_if(FOutstandingTransactionList, [&](auto& e) { return e.second == CallingObject; });
}

std::string TDeviceOptionsSingleton::GetComportFriendlyName(const std::string& portName) const {
    auto it = std::find(FComPortNames.begin(), FComPortNames.end(), portName);
    std::size_t i = static_cast<std::size_t>(it - FComPortNames.begin());
    return i < FComPortFriendlyNames.size() ? FComPortFriendlyNames[i] : portName;
}

std::string TDeviceOptionsSingleton::GetComportName(const std::string& friendlyName) const {
    auto it = std::find(FComPortFriendlyNames.begin(), FComPortFriendlyNames.end(), friendlyName);
    std::size_t i = static_cast<std::size_t>(it - FComPortFriendlyNames.begin());
    return i < FComPortNames.size() ? FComPortNames[i] : friendlyName;
}

void TDeviceOptionsSingleton::LogOnAck(std::uint32_t, bool, bool) {
    TapiEnumerateTransNum = -1;
    RefreshTapiLines();
    if (Server()) {
        Server()->EnumerateCountriesCmd(NextTransNumber());
        Server()->GetCurrentLocaleCmd(NextTransNumber());
    }
    RefreshComports();
    RefreshModems();
}

void TDeviceOptionsSingleton::ListComPortsAck(std::uint32_t, std::uint32_t, TQelMsg* msg) {
    bool pairs = ServerConnection() && ServerConnection()->ServerVersion() > kFriendlyNamesAfter;
    std::uint32_t count = ReadClampedCount(*msg, pairs ? 8 : 4);
    FComPortNames.clear();
    FComPortFriendlyNames.clear();
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= (pairs ? 8u : 4u); ++i) {
        FComPortNames.push_back(msg->readAsciiString());
        FComPortFriendlyNames.push_back(pairs ? msg->readAsciiString() : FComPortNames.back());
    }
    NotifySubscribers(this, doComPortNames, Tag(&FComPortNames));
    NotifySubscribers(this, doComPortFriendlyNames, Tag(&FComPortFriendlyNames));
}

void TDeviceOptionsSingleton::EnumerateCountriesAck(std::uint32_t, std::uint32_t, TQelMsg* msg) {
    FCountriesList.clear();
    std::uint32_t count = ReadClampedCount(*msg, 8);
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 8; ++i) {
        std::uint32_t code = msg->readUInt31();
        AddSorted(FCountriesList, msg->readAsciiString() + "=" + std::to_string(code));
    }
    NotifySubscribers(this, doCountries, Tag(&FCountriesList));
}

void TDeviceOptionsSingleton::GetCurrentLocaleAck(std::uint32_t, TQelMsg* msg) {
    FCountryCode = msg->readUInt31();
    FCountryName = msg->readAsciiString();
    FAreaCode = msg->readAsciiString();
}

void TDeviceOptionsSingleton::EnumerateTAPILinesLineAddedNotification(std::uint32_t, TQelMsg* msg) {
    AddSorted(FTapiLinesList, msg->readAsciiString());
    NotifySubscribers(this, doTapiLines, Tag(&FTapiLinesList));
}

void TDeviceOptionsSingleton::EnumerateTAPILinesLineRemovedNotification(std::uint32_t, TQelMsg* msg) {
    std::erase(FTapiLinesList, msg->readAsciiString());
    NotifySubscribers(this, doTapiLines, Tag(&FTapiLinesList));
}

void TDeviceOptionsSingleton::ModemEnumerateAck(std::uint32_t, TQelMsg* msg) {
    FModemNames.clear();
    std::uint32_t count = ReadClampedCount(*msg, 4);
    for (std::uint32_t i = 0; i < count && msg->Remaining() >= 4; ++i) {
        std::u16string name = msg->readUnicodeString();
        FModemNames.push_back(qel::platform::codepage::utf16_to_utf8(name));
    }
    NotifySubscribers(this, doModemNames, Tag(&FModemNames));
}

void TDeviceOptionsSingleton::ModemChangedNotification(TQelMsg*) {
    if (Server()) Server()->ModemEnumerateCmd(NextTransNumber());
}

void TDeviceOptionsSingleton::TranslateDialingStringAck(std::uint32_t transNum, std::uint32_t, TQelMsg* msg) {
    std::string text = msg->Remaining() > 0 ? msg->readAsciiString() : std::string();
    auto it = FOutstandingTransactionList.find(transNum);
    if (it == FOutstandingTransactionList.end()) return;
    TQelDeviceOptions* asker = it->second;
    FOutstandingTransactionList.erase(it);
    asker->ObserverNotify(this, doTranslatedDialString, Tag(&text));
}

// ---- component ------------------------------------------------------------------

TQelDeviceOptions::TQelDeviceOptions() : FShared(TDeviceOptionsSingleton::NewInstance()) {
    FShared->Subscribe(this);
}

TQelDeviceOptions::~TQelDeviceOptions() {
    FShared->UnSubscribe(this);
    FShared->ForgetAsker(this);
    FObservers.clear();
    TDeviceOptionsSingleton::FreeInstance();
}

std::string TQelDeviceOptions::TapiLines() const { return Lines(FShared->TapiLines()); }
std::string TQelDeviceOptions::Countries() const { return Lines(FShared->Countries()); }
std::string TQelDeviceOptions::ComPortNames() const { return Lines(FShared->ComPortNames()); }
std::string TQelDeviceOptions::ComPortFriendlyNames() const { return Lines(FShared->ComPortFriendlyNames()); }
std::string TQelDeviceOptions::ModemNames() const { return Lines(FShared->ModemNames()); }

TOVDtapiCountryCode TQelDeviceOptions::parseCountryItemText(const std::string& countryText) {
    auto eq = countryText.find('=');
    TOVDtapiCountryCode out;
    out.countryName = countryText.substr(0, eq);
    std::string number = eq == std::string::npos ? std::string() : countryText.substr(eq + 1);
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(number, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (used == 0 || used != number.size() || value > 0xFFFFFFFFul)
        throw std::invalid_argument("'" + number + "' is not a valid integer value");
    out.countryCode = static_cast<std::uint32_t>(value);
    return out;
}

void TQelDeviceOptions::ObserverNotify(void*, std::uint32_t ObsMessage, std::intptr_t tag) {
    NotifySubscribers(this, ObsMessage, tag);
}

void TQelDeviceOptions::Subscribe(iObserver* Observer) {
    if (!FObservers.add(Observer)) return;
    const std::pair<std::uint32_t, const std::vector<std::string>*> replay[] = {
        {doCountries, &FShared->Countries()},
        {doTapiLines, &FShared->TapiLines()},
        {doComPortNames, &FShared->ComPortNames()},
        {doComPortFriendlyNames, &FShared->ComPortFriendlyNames()},
        {doModemNames, &FShared->ModemNames()},
    };
    for (auto& [code, list] : replay)
        if (!list->empty()) Observer->ObserverNotify(this, code, Tag(list));
}

}  // namespace quorvel
