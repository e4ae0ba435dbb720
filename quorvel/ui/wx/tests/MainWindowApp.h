// The main window as the window tests run it: a work folder, IPC block
// names and settings folder of the test's own, the hosted stand-in with its
// built-in world (three loggers), connect by a double click, and the close
// through both passes; what the window made is removed at the end.
#pragma once

#include "MainTestSupport.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/ui/MainForm.h"

#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include <wx/utils.h>
#include <wx/vlbox.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace maintest {

// Runs the window's events until pred holds, at most ms milliseconds.
inline bool PumpUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (pred()) return true;
        quorvel::test::Pump(2);
        wxMilliSleep(20);
    }
    return pred();
}

struct MainWindowApp {
    explicit MainWindowApp(const std::string& tag)
        : work(std::filesystem::temp_directory_path() / (tag + "-" + std::to_string(::getpid()))),
          g("Global\\" + tag + "-" + std::to_string(::getpid())),
          l(tag + "-" + std::to_string(::getpid())) {}
    MainWindowApp(const MainWindowApp&) = delete;
    MainWindowApp& operator=(const MainWindowApp&) = delete;

    // Starts and shows the window; its three loggers are listed.
    void Start() {
        std::filesystem::remove_all(work);
        quorvel::TQelAppInfo::SetCommandLine(
            {"/workdir=" + work.string(), "/ipPort=" + std::to_string(FreePort())});
        ::setenv("QEL_CONFIG_DIR", (work / "config").c_str(), 1);
        form = new quorvel::TFormMain(BinDir(), nullptr, g, l);
        form->MessageHook = [this](const std::string& m) { messages.push_back(m); };
        form->ConfirmHook = [](const std::string&) { return true; };
        ASSERT_TRUE(form->Start());
        form->Show();
        ASSERT_TRUE(PumpUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    }
    // Double-clicks the logger in the list (which starts its connect).
    void DoubleClick(const std::string& logger) {
        const int index = form->Logic().Loggers.IndexOf(logger);
        ASSERT_GE(index, 0);
        form->lbLgrs->SetSelection(index);
        wxCommandEvent dbl(wxEVT_LISTBOX_DCLICK, form->lbLgrs->GetId());
        dbl.SetInt(index);
        dbl.SetEventObject(form->lbLgrs);
        form->lbLgrs->GetEventHandler()->ProcessEvent(dbl);
    }
    // Double-clicks the logger and waits for the link.
    void Connect(const std::string& logger) {
        DoubleClick(logger);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(PumpUntil(
            [&] { return form->Logic().States().ConnState() == quorvel::TConnectionState::csConnected; }));
    }
    // Closes the window (both passes); true once it went.
    bool Close() {
        if (!form) return true;
        bool gone = false;
        form->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == form) gone = true;
            e.Skip();
        });
        form->Close();
        PumpUntil([&] { return gone; });
        quorvel::test::Pump();
        form = nullptr;
        return gone;
    }
    ~MainWindowApp() {
        Close();
        qel::platform::SharedMemory::remove(g);
        qel::platform::SharedMemory::remove(l);
        ::unsetenv("QEL_CONFIG_DIR");
        std::filesystem::remove_all(work);
    }

    const std::filesystem::path work;
    const std::string g, l;
    quorvel::TFormMain* form = nullptr;
    std::vector<std::string> messages;
};

}  // namespace maintest
