#include "quorvel/client/SocketAdapters.h"
#include "quorvel/client/CaseBlindText.h"

#include <algorithm>
#include <cctype>

#include "qel/platform/host_names.h"
#include "qel/platform/socket.h"

namespace quorvel {

namespace {

// Host names and addresses are ASCII.
bool sameText(const std::string& a, const std::string& b) { return text::same_ascii(a, b); }

}  // namespace

TQelSocketAdapters::TQelSocketAdapters(TSocketErrorEvent onError) : OnError(std::move(onError)) {
    auto collect = [this](const std::vector<std::string>& texts) {
        for (const auto& t : texts) {
            FAdapterAddresses.push_back(t);
            FAdapterNames.emplace_back();
        }
    };
    std::vector<std::string> texts;
    if (resolve("Localhost", texts)) collect(texts);
    // The empty host name does not resolve here: this computer's name and
    // its interfaces stand for it.
    const std::string host = qel::platform::host_name();
    if (!host.empty()) {
        texts.clear();
        if (resolve(host, texts)) collect(texts);
    }
    for (const auto& a : qel::platform::interface_addresses()) {
        FAdapterAddresses.push_back(a.address);
        FAdapterNames.push_back(a.name);
    }
}

bool TQelSocketAdapters::resolve(const std::string& hostName, std::vector<std::string>& texts) {
    std::vector<qel::platform::Endpoint> found;
    // The port is taken modulo 65536, as the resolver took its text.
    const int err = qel::platform::resolve_endpoints(hostName.c_str(), static_cast<std::uint16_t>(FPort),
                                                     qel::platform::kResolvePassive, found);
    if (err != 0) {
        if (OnError) OnError("getAddrInfoW Error = " + std::to_string(err), err);
        return false;
    }
    for (const auto& endpoint : found) {
        std::string t = endpoint.address_text();
        if (!t.empty()) texts.push_back(std::move(t));
    }
    return true;
}

bool TQelSocketAdapters::isLocalAddress(const std::string& name) {
    if (sameText(name, "localhost") || sameText(name, "127.0.0.1")) return true;
    std::vector<std::string> texts;
    if (!resolve(name, texts)) return false;
    for (const auto& t : texts)
        for (const auto& a : FAdapterAddresses)
            if (sameText(t, a)) return true;
    return false;
}

}  // namespace quorvel
