// A hosted stand-in server (in-process, or over TCP on a free port) with a
// server connection, a network-map component and a device-settings
// component, for the component tests.
#pragma once

#include "quorvel/client/MirexServer.h"
#include "quorvel/client/ServerConnection.h"
#include "quorvel/netmap/QelDeviceSettings.h"
#include "quorvel/netmap/QelNetworkMap.h"

#include "qel/platform/codepage.h"
#include "qel/platform/mainloop.h"
#include "qel/platform/mirex_standin.h"
#include "qel/platform/os.h"

// The stand-in's start-up, shared with quorvel/client's in-process tests.
#include "HostedStandIn.h"
// The German string file of the translated-text tests.
#include "GermanStrings.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace netmaptest {

namespace fs = std::filesystem;
using namespace quorvel;

inline std::string libPath() { return quorveltest::StandInLibrary(); }

inline std::vector<std::uint8_t> Hex(const std::string& h) {
    std::vector<std::uint8_t> out;
    int hi = -1;
    for (char c : h) {
        const int v = qel::platform::codepage::hex_digit_value(static_cast<unsigned char>(c));
        if (v < 0) continue;
        if (hi < 0) hi = v;
        else out.push_back(std::uint8_t(hi * 16 + v)), hi = -1;
    }
    return out;
}

// A message of the type holding the bytes, positioned at 0; freed by the holder.
struct Msg {
    TQelMsg* m;
    Msg(std::uint32_t type, const std::string& hex) : m(TQelMsg::createMsg(type)) {
        auto b = Hex(hex);
        m->Write(b.data(), b.size());
        m->rewind();
    }
    ~Msg() { m->release(); }
    TQelMsg* operator->() { return m; }
    operator TQelMsg*() { return m; }
};

// The string loader in German with `texts` (key, translation) of `group`
// (a string file written through quorveltest::TGermanStrings); the loader
// is freed when this goes.
class TranslatedTexts {
public:
    TranslatedTexts(const std::string& group, std::initializer_list<std::pair<const char*, const char*>> texts)
        : strings_("qnetmap_str", Groups(group, texts)),
          loaded_(strings_.loader->loadLanguages() && strings_.loader->setLanguage(1031u)) {}
    bool Loaded() const { return loaded_; }

private:
    static std::string Groups(const std::string& group,
                              std::initializer_list<std::pair<const char*, const char*>> texts) {
        std::string out = "<group name=\"" + group + "\">";
        for (auto& [key, text] : texts)
            out += std::string("<string name=\"") + key + "\"><english>x</english><translated>" + text +
                   "</translated></string>";
        return out + "</group>";
    }
    quorveltest::TGermanStrings strings_;
    bool loaded_;
};

// Records observer codes.
struct Codes : iObserver {
    std::vector<std::pair<std::uint32_t, std::intptr_t>> seen;
    TObsMessages wanted;
    explicit Codes(std::initializer_list<std::uint32_t> codes) {
        for (auto c : codes) wanted.set(c);
    }
    void ObserverNotify(void*, std::uint32_t code, std::intptr_t tag) override { seen.emplace_back(code, tag); }
    TObsMessages GetSubscribedMessages() override { return wanted; }
    int count(std::uint32_t code) const {
        int n = 0;
        for (auto& [c, t] : seen) n += c == code;
        return n;
    }
};

class Rig {
public:
    // worldJson: the stand-in's world file (empty: the built-in world);
    // clock: the loop's clock (empty: the steady clock).
    explicit Rig(bool tcp = false, const std::string& worldJson = std::string(),
                 std::shared_ptr<qel::platform::Clock> clock = nullptr)
        : loop(std::move(clock)) {
        static int n = 0;
        work = fs::temp_directory_path() /
               ("qnetmap-" + std::to_string(qel::platform::process_id()) + "-" + std::to_string(++n));
        fs::remove_all(work);
        fs::create_directories(work);
        if (!worldJson.empty()) std::ofstream(work / "mirex-world.json") << worldJson;
        if (tcp) {
            qel::mirex::StandInOptions o;
            o.port = 0;
            o.work_dir = work.string();
            o.ipv6 = false;
            std::string err;
            EXPECT_TRUE(tcpServer.start(o, &err)) << err;
            conn.SetUseLoopbackConnection(false);
            conn.SetHost("127.0.0.1");
            conn.SetPort(tcpServer.port());
        } else {
            EXPECT_EQ(quorveltest::StartHostedStandIn(loop, host, work.string()), "");
            conn.SetUseLoopbackConnection(true);
            conn.SetDLLFilename(libPath());
        }
        map.SetServerConnection(&conn);
        settings.SetServerConnection(&conn);
        settings.SetNetworkMap(&map);
    }
    ~Rig() {
        conn.Disconnect();
        loop.run_until([] { return false; }, 20);
        if (tcpServer.running()) tcpServer.stop();
        if (host.ServerRunning()) quorveltest::StopHostedStandIn(loop, host);
        std::error_code ec;
        fs::remove_all(work, ec);
    }
    qel::mirex::StandInServer& stand() { return tcpServer.running() ? tcpServer : qel::mirex::library_server(); }

    // Connects and waits for the map and the relations.
    void Connect() {
        conn.Connect();
        ASSERT_TRUE(loop.run_until([&] { return map.DeviceList() && map.DeviceRelationMap(); }, kLongestWait));
    }
    // A cap, not a measure: what a test waits for comes in milliseconds, but
    // a loaded machine syncing files to disc can take seconds, and only a
    // failing test waits the cap out. A cap of a second or more is a guess at
    // the server's time and waits at least kLongestWait; shorter ones are the
    // slices of a polling loop and stay as given.
    static constexpr std::uint32_t kLongestWait = 30000;
    bool Until(const std::function<bool()>& pred, std::uint32_t ms = kLongestWait) {
        return loop.run_until(pred, ms >= 1000 ? std::max(ms, kLongestWait) : ms);
    }
    void Settle(std::uint32_t ms = 60) { loop.run_until([] { return false; }, ms); }

    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    fs::path work;
    qel::mirex::StandInServer tcpServer;
    TMirexServer host;
    TServerConnection conn;
    TQelNetworkMap map;
    TQelDeviceSettings settings;
};

}  // namespace netmaptest
