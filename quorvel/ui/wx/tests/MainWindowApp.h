// The main window as the window tests run it: a work folder, IPC block
// names and settings folder of the test's own, the hosted stand-in with its
// built-in world (three loggers), connect by a double click, and the close
// through both passes; what the window made is removed at the end.
#pragma once

#include "MainWindowPlace.h"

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

struct MainWindowApp {
    explicit MainWindowApp(const std::string& tag) : place(tag), work(place.work), g(place.g), l(place.l) {}
    MainWindowApp(const MainWindowApp&) = delete;
    MainWindowApp& operator=(const MainWindowApp&) = delete;

    // Starts and shows the window; its three loggers are listed.
    void Start() {
        form = StartMainWindow(place, messages);
        ASSERT_TRUE(form);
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
    ~MainWindowApp() { Close(); }

    MainWindowPlace place;  // removed after the window closed
    const std::filesystem::path& work;
    const std::string &g, &l;
    quorvel::TFormMain* form = nullptr;
    std::vector<std::string> messages;
};

}  // namespace maintest
