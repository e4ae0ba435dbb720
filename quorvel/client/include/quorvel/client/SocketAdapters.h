// Tells whether a host text names the computer this program runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

using TSocketErrorEvent = std::function<void(const std::string& ErrorString, int ErrorCode)>;

class TQelSocketAdapters {
public:
    // Collects the numeric addresses of "Localhost", of this computer's name
    // and of its network interfaces. Errors of that collection go to
    // onError (the component's OnError is not assigned yet).
    explicit TQelSocketAdapters(TSocketErrorEvent onError = nullptr);

    // True at once for "localhost" and "127.0.0.1" (any case); otherwise
    // whether one of the name's addresses is one of this computer's.
    bool isLocalAddress(const std::string& name);

    const std::vector<std::string>& AdapterAddresses() const { return FAdapterAddresses; }

    TSocketErrorEvent OnError;

private:
    // Resolves host (any family, stream, TCP) and returns the numeric texts;
    // fires OnError and returns false when resolution fails.
    bool resolve(const std::string& host, std::vector<std::string>& texts);

    std::vector<std::string> FAdapterAddresses;
    std::vector<std::string> FAdapterNames;
    std::uint32_t FPort = 6789;
};

}  // namespace quorvel
