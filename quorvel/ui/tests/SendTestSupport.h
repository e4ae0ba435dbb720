// What the tests of the send window and of its model share: the world of
// their loggers, and a stand-in server over TCP for the log-on tests.
#pragma once

#include "qel/platform/mirex_standin.h"
#include "qel/platform/os.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quorveltest {

// An LX105 and two LX104 loggers behind one serial port.
inline const char* const kSendWorld = R"({
  "devices": [
    {"type": 11, "id": 1, "name": "Com1"},
    {"type": 43, "id": 2, "name": "Cr10x", "parent": "Com1"},
    {"type": 44, "id": 3, "name": "Cr1000", "parent": "Com1"},
    {"type": 44, "id": 4, "name": "Cr1000b", "parent": "Com1"}
  ]
})";

// A stand-in server over TCP on a free loopback port, in a work folder of
// its own that holds the given world; the log-on tests' connection must be
// the only one.
struct TcpStandIn {
    TcpStandIn(const std::string& tag, const std::string& worldJson)
        : work(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(qel::platform::process_id()))) {
        std::filesystem::remove_all(work);
        std::filesystem::create_directories(work);
        std::ofstream(work / "mirex-world.json") << worldJson;
        qel::mirex::StandInOptions options;
        options.port = 0;
        options.work_dir = work.string();
        options.ipv6 = false;
        started = server.start(options, &error);
    }
    ~TcpStandIn() {
        if (server.running()) server.stop();
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
    }
    TcpStandIn(const TcpStandIn&) = delete;
    TcpStandIn& operator=(const TcpStandIn&) = delete;

    std::filesystem::path work;
    qel::mirex::StandInServer server;
    std::string error;
    bool started = false;
};

}  // namespace quorveltest
