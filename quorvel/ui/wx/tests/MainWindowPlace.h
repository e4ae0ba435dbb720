// What the main-window tests under Xvfb share: a place of the test's own
// (work folder, IPC block names and settings folder, removed at the end)
// and a wait that pumps the window's events.
#pragma once

#include "MainTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/ui/MainForm.h"

#include "qel/platform/shm.h"

#include "WxTestSupport.h"

#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace maintest {

// A work folder, IPC block names and settings folders of the test's own
// (the machine's and the user's: a language another test program chooses
// meanwhile must not reach this one, nor the user's own settings), removed
// at the end.
struct MainWindowPlace {
    explicit MainWindowPlace(const std::string& tag)
        : work(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))),
          g("Global\\" + tag + "-" + std::to_string(::getpid())),
          l(tag + "-" + std::to_string(::getpid())) {
        std::filesystem::remove_all(work);
        quorvel::TQelAppInfo::SetCommandLine({"/workdir=" + work.string(), "/ipPort=" + std::to_string(FreePort())});
        ::setenv("QEL_CONFIG_DIR", (work / "config").c_str(), 1);
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedUserConfig = old;
        ::setenv("XDG_CONFIG_HOME", (work / "user-config").c_str(), 1);
    }
    ~MainWindowPlace() {
        qel::platform::SharedMemory::remove(g);
        qel::platform::SharedMemory::remove(l);
        ::unsetenv("QEL_CONFIG_DIR");
        if (savedUserConfig.empty())
            ::unsetenv("XDG_CONFIG_HOME");
        else
            ::setenv("XDG_CONFIG_HOME", savedUserConfig.c_str(), 1);
        std::filesystem::remove_all(work);
    }
    const std::filesystem::path work;
    const std::string g, l;
    std::string savedUserConfig;
};

// Pumps the events until pred holds or ms have passed; true when it holds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (pred()) return true;
        quorvel::test::Pump(2);
        wxMilliSleep(20);
    }
    return pred();
}

// The main window on the place's hosted server, started and shown: its
// messages go to `messages`, its questions are answered Yes. The window
// owns itself (closed or destroyed by the test).
inline quorvel::TFormMain* StartMainWindow(const MainWindowPlace& place, std::vector<std::string>& messages) {
    auto* form = new quorvel::TFormMain(BinDir(), nullptr, place.g, place.l);
    form->MessageHook = [&messages](const std::string& m) { messages.push_back(m); };
    form->ConfirmHook = [](const std::string&) { return true; };
    if (!form->Start()) return nullptr;
    form->Show();
    return form;
}

}  // namespace maintest
