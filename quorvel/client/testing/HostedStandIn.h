// The stand-in server library hosted in the test process through
// TMirexServer: where the build put it, and starting and stopping it the
// way a test needs (paused, then enabled; no IP). Shared by quorvel/client's
// in-process tests and the rigs of the components above it (NetmapRig.h).
#pragma once

#include "quorvel/client/MirexServer.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/os.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorveltest {

// The build's bin folder: QEL_BIN_DIR (the test runner sets it), else bin/
// beside the folder of the test program.
inline std::string BinDir() {
    if (const char* d = std::getenv("QEL_BIN_DIR")) return d;
    return (std::filesystem::path(qel::platform::program_path()).parent_path().parent_path() / "bin")
        .string();
}

// The stand-in server library there.
inline std::string StandInLibrary() { return BinDir() + "/libmirexlib3.so"; }

// Starts `host` paused on the stand-in library, with `work` as its working
// and application folder and without IP, then enables it. "" when it runs,
// else what went wrong.
inline std::string StartHostedStandIn(qel::platform::HeadlessLoop& loop, quorvel::TMirexServer& host,
                                      const std::string& work) {
    host.SetDLLFilename(StandInLibrary());
    host.SetWorkingDirectory(work);
    host.SetApplicationDirectory(work);
    host.SetSupportIPOnStartup(false);
    bool done = false, ok = false;
    std::string error;
    host.OnStartServerPaused = [&](bool r, const std::string& e) { done = true, ok = r, error = e; };
    host.StartServerPaused();
    if (!loop.run_until([&] { return done; })) return "the hosted server did not report its start";
    if (!ok) return "the hosted server did not start: " + error;
    if (!host.EnableServer()) return "the hosted server could not be enabled";
    return std::string();
}

// Stops `host` and waits for it to report the stop.
inline void StopHostedStandIn(qel::platform::HeadlessLoop& loop, quorvel::TMirexServer& host) {
    bool stopped = false;
    host.OnStopServer = [&](bool) { stopped = true; };
    host.StopServer();
    loop.run_until([&] { return stopped; });
}

}  // namespace quorveltest
