// bin/setwright: the application object and the program's entry.
#include "setwright/app_excluder.h"
#include "setwright/start_up.h"
#include "setwright/texts.h"
#include "setwright/wx/dlg_session.h"

#include "qel/core/lgr_date.h"
#include "qel/core/string_context.h"
#include "qel/core/spare_memory.h"
#include "qel/platform/mainloop_wx.h"
#include "qel/settings_panels/wx/wx_text.h"

#include <wx/app.h>
#include <wx/html/htmprint.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The process command line, re-joined from the argument vector before the
// password is scrubbed from it.
std::string app_command_line;

void app_message_box(const std::string& text, const std::string& caption) {
  wxMessageBox(Qel::Panels::to_wx(text), Qel::Panels::to_wx(caption), wxOK | wxICON_ERROR);
}

}  // namespace

class MyApp : public wxApp, public Qel::EventReceiver {
public:
  bool OnInit() override;
  int OnExit() override;
  void receive(Qel::SharedPtr<Qel::Event>& event) override;
  ~MyApp() override;

private:
  std::unique_ptr<qel::platform::WxMainLoop> loop;
  std::unique_ptr<Qel::SpareMemoryRelease> spare_memory;  // the readers' memory back when idle
  Qel::SharedPtr<AppConfig> config;
  MyFrame* frame = nullptr;
  Qel::Devorra::LibraryHandle library;
  std::unique_ptr<Qel::Win32::AppExcluder> excluder;
  std::unique_ptr<wxHtmlEasyPrinting> printing;
  std::unique_ptr<SessionHost> host;
};

bool MyApp::OnInit() {
  wxInitAllImageHandlers();
  Setwright::register_strings();
  const auto& texts = Setwright::my_app_strings();
  try {
    loop = std::make_unique<qel::platform::WxMainLoop>();
    qel::platform::set_main_loop(loop.get());
    spare_memory = std::make_unique<Qel::SpareMemoryRelease>();
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
      spare_memory->busy();
      event.Skip();
    });
    Qel::MessageWindow::initialise(nullptr, "Qel::MessageWindow::DefClassName");
    Qel::Event::set_dispatcher(new Qel::Win32Dispatch(true));
    Qel::LgrDate::set_clock_setting(2);
    config.bind(new AppConfig);
    printing = std::make_unique<wxHtmlEasyPrinting>(Qel::Panels::to_wx(texts[8].to_string()), nullptr);
  } catch (const std::exception& e) {
    app_message_box(texts[1].to_string() + e.what(), texts[2].to_string());
    return false;
  }
  try {
    Session session(app_command_line);
    if (session.write_strings) {
      Qel::LocalStringLoader::write_string_files(session.strings_dir, false);
      return false;
    }
    if (!session.station.empty()) Setwright::hand_over(session, *config);
    excluder = std::make_unique<Qel::Win32::AppExcluder>(this, StrAsc(),
                                                          wxStandardPaths::Get().GetExecutablePath().utf8_string());
    excluder->start();
    if (!excluder->is_first_instance) return false;
  } catch (const std::exception& e) {
    app_message_box(texts[7].to_string() + e.what(), texts[2].to_string());
    return false;
  }
  try {
    frame = new MyFrame;
    SetTopWindow(frame);
  } catch (const std::exception& e) {
    app_message_box(e.what(), texts[3].to_string());
    return false;
  }
  library = Setwright::read_library(Qel::Devorra::find_library_dir(), app_message_box);
  host = std::make_unique<SessionHost>(config, library, printing.get(), [this] { ExitMainLoop(); });
  if (const char* port = std::getenv("ToolbarPort")) host->toolbar_port = port;
  // Our own session line is handled like a hand-over from a later start.
  // Posted only now: a library message box above runs a modal loop that
  // would deliver the event before there is a host to open the dialog.
  try {
    (new Qel::Event(Qel::Win32::AppExcluder::comm_event_signalled, this))->post(true);
  } catch (const std::exception& e) {
    app_message_box(texts[7].to_string() + e.what(), texts[2].to_string());
    return false;
  }
  return true;
}

void MyApp::receive(Qel::SharedPtr<Qel::Event>& event) {
  if (!event || event->get_type() != Qel::Win32::AppExcluder::comm_event_signalled || !host) return;
  host->take_hand_over_file();
}

int MyApp::OnExit() {
  host.reset();
  config.bind(nullptr);   // saved when changed
  printing.reset();
  try {
    Qel::Event::set_dispatcher(nullptr);
    Qel::MessageWindow::uninitialise();
  } catch (const std::exception&) {
  }
  return wxApp::OnExit();
}

MyApp::~MyApp() {
  excluder.reset();
  host.reset();
  library.bind(nullptr);
  config.bind(nullptr);
  if (Qel::Event::has_dispatcher()) Qel::Event::set_dispatcher(nullptr);
  spare_memory.reset();
  qel::platform::set_main_loop(nullptr);
  loop.reset();
}

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
  app_command_line = Qel::join_arguments(argc, argv, SessionText::argument_grouping);
  Qel::scrub_password_arguments(argc, argv);
  // A start that ends before the event loop ends with -1 (255).
  return wxEntry(argc, argv);
}
