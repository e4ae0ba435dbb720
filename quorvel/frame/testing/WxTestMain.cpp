// Starts wx and installs the wx main loop once for the test program; every
// case runs in its own process under CTest.
#include "WxTestSupport.h"

#include "qel/platform/mainloop_wx.h"
#include "qel/platform/toolkit_criticals.h"
#include "qel/platform/window_storage.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <memory>

namespace {

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        qel::platform::testing::fail_tests_on_toolkit_criticals();
        storage.start();
        wxApp::SetInstance(new wxApp());
        static int argc = 1;
        static char arg0[] = "quorvel_ui_wx_tests";
        static char* argv[] = {arg0, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        wxInitAllImageHandlers();
        // An assertion fails the test instead of opening a dialog.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " in " << func.utf8_string() << " ("
                          << file.utf8_string() << ":" << line << "): " << msg.utf8_string();
        });
        loop = std::make_unique<qel::platform::WxMainLoop>();
        qel::platform::set_main_loop(loop.get());
    }
    void TearDown() override {
        for (wxWindow* w : wxTopLevelWindows) w->Destroy();
        quorvel::test::Pump();
        qel::platform::set_main_loop(nullptr);
        loop.reset();
        wxEntryCleanup();
        storage.stop();
    }
    // Each window keeps its own pixels, so a screenshot shows the window
    // even where another test program's window covers it.
    qel::platform::WindowPixelStorage storage;
    std::unique_ptr<qel::platform::WxMainLoop> loop;
};

[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace

namespace quorvel::test {

void Pump(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        if (wxTheApp) {
            wxTheApp->ProcessPendingEvents();
        }
        wxYield();
    }
}

void TypeChar(wxWindow* control, wxChar c) {
    wxKeyEvent ev(wxEVT_CHAR);
    ev.m_keyCode = c;
    ev.m_uniChar = c;
    ev.SetEventObject(control);
    ev.SetId(control->GetId());
    const bool handled = control->GetEventHandler()->ProcessEvent(ev);
    if (!handled)
        if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
            if (c == WXK_BACK) {
                const long p = text->GetInsertionPoint();
                if (p > 0) text->Remove(p - 1, p);
            } else {
                text->WriteText(wxString(c));
            }
        }
}

void KeyDown(wxWindow* control, int keyCode) {
    wxKeyEvent ev(wxEVT_KEY_DOWN);
    ev.m_keyCode = keyCode;
    ev.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(ev);
}

void Click(wxWindow* button) {
    wxCommandEvent ev(wxEVT_BUTTON, button->GetId());
    ev.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(ev);
}

bool Screenshot(wxWindow* window, const std::string& name) {
    window->Raise();
    window->Refresh();
    window->Update();
    // Let the X server map and expose the window before reading the screen.
    for (int i = 0; i < 10; ++i) {
        Pump(2);
        wxMilliSleep(30);
    }
    const wxRect r = window->GetScreenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    wxBitmap bmp(r.width, r.height, 24);
    {
        // The window itself, from its own storage (WindowPixelStorage),
        // which another test program's window covering it leaves as it is:
        // its client area and, for a frame, its menu, tool and status bars,
        // which lie outside the client area. Only what belongs to none of
        // them (a frame border) comes from the screen.
        wxScreenDC screen;
        wxMemoryDC mem(bmp);
        mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
        auto fromStorage = [&](wxWindow* part) {
            if (!part || !part->IsShownOnScreen()) return;
            wxClientDC source(part);
            const wxPoint at = part->ClientToScreen(wxPoint(0, 0)) - r.GetPosition();
            const wxSize size = part->GetClientSize();
            mem.Blit(at.x, at.y, size.x, size.y, &source, 0, 0);
        };
        fromStorage(window);
        if (auto* frame = dynamic_cast<wxFrame*>(window)) {
            fromStorage(frame->GetMenuBar());
            fromStorage(frame->GetToolBar());
            fromStorage(frame->GetStatusBar());
        }
    }
    const wxString dir = QEL_SCREENSHOT_DIR;
    wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    // Pictures are named by program: quorvel-<window>.png.
    const std::string file = name.rfind("quorvel-", 0) == 0 ? name : "quorvel-" + name;
    return bmp.SaveFile(dir + "/" + wxString::FromUTF8(file) + ".png", wxBITMAP_TYPE_PNG);
}

}  // namespace quorvel::test
