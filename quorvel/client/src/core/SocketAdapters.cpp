#include "quorvel/client/SocketAdapters.h"

#include <algorithm>
#include <cctype>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvel {

namespace {

bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The numeric text of an address (the full IPv6 length is allowed).
bool addressText(const sockaddr* sa, std::string& out) {
    char buf[INET6_ADDRSTRLEN] = {};
    const void* addr = nullptr;
    if (sa->sa_family == AF_INET)
        addr = &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr;
    else if (sa->sa_family == AF_INET6)
        addr = &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr;
    if (!addr || !::inet_ntop(sa->sa_family, addr, buf, sizeof buf)) return false;
    out = buf;
    return true;
}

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
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0]) {
        texts.clear();
        if (resolve(host, texts)) collect(texts);
    }
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            std::string t;
            if (i->ifa_addr && addressText(i->ifa_addr, t)) {
                FAdapterAddresses.push_back(t);
                FAdapterNames.emplace_back(i->ifa_name ? i->ifa_name : "");
            }
        }
        ::freeifaddrs(list);
    }
}

bool TQelSocketAdapters::resolve(const std::string& hostName, std::vector<std::string>& texts) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* res = nullptr;
    const int err = ::getaddrinfo(hostName.c_str(), std::to_string(FPort).c_str(), &hints, &res);
    if (err != 0) {
        if (OnError) OnError("getAddrInfoW Error = " + std::to_string(err), err);
        return false;
    }
    for (addrinfo* ai = res; ai; ai = ai->ai_next) {
        std::string t;
        if (addressText(ai->ai_addr, t)) texts.push_back(t);
    }
    ::freeaddrinfo(res);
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
