// Records of the device settings and the list of dial strings with their
// delays.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

struct TOVDClkSched {
    bool clkChkOn = false;
    std::int64_t clkStart = 0;  // server time
    std::uint32_t clkInterval = 0;
    std::uint32_t clkMaxDev = 0;
};

struct TOVDPollSched {
    bool pollOn = false;
    std::int64_t pollBase = 0;  // server time
    std::uint32_t pollInt = 0;
    std::uint32_t primPollInt = 0;
    std::uint32_t primMaxRetryCnt = 0;
    std::uint32_t secPollInt = 0;
};

struct TOVDLgrProgInf {
    std::uint32_t respCode = 0;
    std::string progName;
    std::int64_t when = 0;  // server time
    std::string resultText;
};

struct TOVDtapiCountryCode {
    std::uint32_t countryCode = 0;
    std::string countryName;
};

// Dial strings, each with the delay that goes with it.
class TOVDdialStrList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    int Add(std::string s, int delay = 0) {
        items_.emplace_back(std::move(s), delay);
        return Count() - 1;
    }
    const std::string& Strings(int i) const { return at(i).first; }
    int GetDelay(int i) const { return at(i).second; }
    void SetDelay(int i, int delay) { at(i).second = delay; }
    void Delete(int i) { items_.erase(items_.begin() + (&at(i) - items_.data())); }
    void Clear() { items_.clear(); }

private:
    std::pair<std::string, int>& at(int i) {
        return const_cast<std::pair<std::string, int>&>(std::as_const(*this).at(i));
    }
    const std::pair<std::string, int>& at(int i) const {
        if (i < 0 || i >= Count()) throw std::out_of_range("list index out of bounds");
        return items_[static_cast<std::size_t>(i)];
    }

    std::vector<std::pair<std::string, int>> items_;
};

}  // namespace quorvel
