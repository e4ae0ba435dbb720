// The window tests run inside one toolkit application with the wx main
// loop installed, so that posted results and sockets reach the GUI thread.
#include "wx_support.h"

#include "qel/platform/mainloop_wx.h"
#include "qel/platform/toolkit_criticals.h"
#include "qel/platform/window_storage.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include <glib.h>

#include <chrono>
#include <thread>

// The toolkit's own libraries keep a few allocations until exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libfontconfig.so\n"
         "leak:libgtk-3.so\nleak:libgdk-3.so\nleak:libpango\nleak:libcairo\nleak:libatk\nleak:libgio\n"
         "leak:libharfbuzz\nleak:libpixman\n";
}

namespace paneltest {

void pump(int milliseconds) {
  pump_until([] { return false; }, milliseconds);
}

bool pump_until(const std::function<bool()>& pred, int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (true) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool send_key(wxWindow* window, wxEventType type, int key_code, int modifiers, wxChar unicode) {
  wxKeyEvent event(type);
  event.SetEventObject(window);
  event.m_keyCode = key_code;
  event.m_uniChar = unicode ? unicode : (key_code < WXK_START ? wxChar(key_code) : wxChar(WXK_NONE));
  event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
  event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  event.m_altDown = (modifiers & wxMOD_ALT) != 0;
  return window->GetEventHandler()->ProcessEvent(event);
}

void save_image(const wxImage& image, const std::string& name) {
  const wxString folder = QEL_SCREENSHOT_DIR;
  wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  // Named by program: the window tests of the other programs write theirs
  // into the same folder.
  image.SaveFile(folder + "/" + QEL_SCREENSHOT_PROGRAM + "-" + name + ".png", wxBITMAP_TYPE_PNG);
}

void save_screenshot(wxWindow* window, const std::string& name) {
  // Without a window manager a window stays where it was put: give it the
  // top left corner, let the toolkit map and draw it, then read the screen.
  wxWindow* top = wxGetTopLevelParent(window);
  top->Move(0, 0);
  top->Raise();
  pump_until([&] { return window->IsShownOnScreen(); }, 2000);
  window->Refresh();
  pump(600);
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size.x, size.y, 24);
  wxMemoryDC memory(bitmap);
  wxClientDC source(window);
  memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
  memory.SelectObject(wxNullBitmap);
  save_image(bitmap.ConvertToImage(), name);
}

}  // namespace paneltest

// Every program that runs on this main proves its rig: a critical through
// g_log (a GLib call refused for a null argument) and one sent as a
// structured message (as GTK's own g_critical does) each fail the test.
TEST(WindowTestRig, AToolkitCriticalFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(g_hash_table_insert(nullptr, nullptr, nullptr), "GLib critical");
  EXPECT_NONFATAL_FAILURE(g_log_structured("Gtk", G_LOG_LEVEL_CRITICAL, "MESSAGE", "%s", "a widget refused"),
                          "Gtk critical: a widget refused");
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  qel::platform::testing::fail_tests_on_toolkit_criticals();
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 1;
  wxTheApp->CallOnInit();
  wxInitAllImageHandlers();
  int result = 0;
  {
    // Each window keeps its own pixels, so a screenshot shows the window even
    // where a window of another test program on the same display covers it
    // (tests run in parallel share one display; their copies came out black).
    qel::platform::WindowPixelStorage storage;
    storage.start();
    qel::platform::WxMainLoop loop;
    qel::platform::set_main_loop(&loop);
    result = RUN_ALL_TESTS();
    qel::platform::set_main_loop(nullptr);
  }
  wxEntryCleanup();
  return result;
}
