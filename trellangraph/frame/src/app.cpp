// bin/trellangraph: the application object and the program's entry. The
// command line's decisions are TrellanGraph::parse_start_options'.
#include "trellangraph/frame_logic.h"
#include "trellangraph/my_frame.h"
#include "trellangraph/my_node.h"
#include "trellangraph/texts.h"

#include "qel/core/file_utils.h"
#include "qel/core/lgr_date.h"
#include "qel/core/registry_manager.h"
#include "qel/core/string_context.h"
#include "qel/device_config/library.h"
#include "qel/device_config/settings_manager.h"
#include "qel/core/spare_memory.h"
#include "qel/platform/mainloop_wx.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The command line, joined from the argument vector before the password is
// overwritten there.
std::string tg_app_command_line;

void tg_app_box(const wxString& text, const wxString& caption) {
  wxMessageBox(text, caption, wxOK | wxICON_ERROR);
}

wxString tg_app_text(uint32 id) { return Qel::Panels::to_wx(TrellanGraph::my_app_strings()[id]); }

}  // namespace

class MyApp : public wxApp {
public:
  bool OnInit() override;
  int OnExit() override;
  ~MyApp() override;
  void schedule_exit();

  Qel::SharedPtr<TrellanGraph::AppConfig> config;
  MyFrame* frame = nullptr;
  Qel::Devorra::LibraryHandle library;
  qel::platform::TimerId exit_timer_id = 0;

private:
  std::unique_ptr<qel::platform::WxMainLoop> loop;
  bool services_started = false;
  std::unique_ptr<Qel::SpareMemoryRelease> spare_memory;  // the readers' memory back when idle
};

bool MyApp::OnInit() {
  wxInitAllImageHandlers();
  TrellanGraph::register_strings();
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
    services_started = true;
  } catch (const std::exception& e) {
    tg_app_box(tg_app_text(1) + Qel::Panels::to_wx(std::string(e.what())), tg_app_text(2));
    return false;
  }
  Qel::SharedPtr<Qel::LoginManager> logins(new Qel::LoginManager("Orvane", "4.5"));
  TrellanGraph::StartOptions options;
  try {
    options = TrellanGraph::parse_start_options(tg_app_command_line);
    if (options.write_strings) {
      Qel::LocalStringLoader::write_string_files(StrAsc(options.strings_dir.c_str()), false);
      return false;
    }
    TrellanGraph::record_start_login(*logins, options);
    std::fill(options.password.begin(), options.password.end(), 'x');
  } catch (const std::exception& e) {
    tg_app_box(tg_app_text(7) + Qel::Panels::to_wx(std::string(e.what())), tg_app_text(2));
    return false;
  }
  try {
    Qel::SharedPtr<Qel::Win32::RegistryManager> registry(new Qel::Win32::RegistryManager("TrellanGraph", "2.16"));
    config = Qel::SharedPtr<TrellanGraph::AppConfig>(new TrellanGraph::AppConfig(registry, logins));
    MyFrame::on_frame_destroyed = [this] { schedule_exit(); };
    frame = new MyFrame(config->login, config, MyFrame::title_text, wxPoint(config->xpos, config->ypos),
                        wxSize(config->width, config->height));
    SetTopWindow(frame);
  } catch (const std::exception& e) {
    tg_app_box(Qel::Panels::to_wx(std::string(e.what())), tg_app_text(3));
    return false;
  }
  if (config->maximized) frame->Maximize(true);
  frame->Show(true);
  try {
    const std::string folder = Qel::Devorra::find_library_dir();
    Qel::Devorra::require_library_folder(folder);
    library = Qel::Devorra::LibraryHandle(new Qel::Devorra::LibraryManager(folder));
  } catch (const std::exception& e) {
    tg_app_box(tg_app_text(4) + "\"" + Qel::Panels::to_wx(std::string(e.what())) + "\"\n\n" + tg_app_text(5),
               tg_app_text(6));
    library.clear();
  }
  frame->get_canvas()->set_device_library(library);
  return true;
}

void MyApp::schedule_exit() {
  if (!qel::platform::has_main_loop()) return;
  exit_timer_id = qel::platform::main_loop().schedule(1000, [this] {
    exit_timer_id = 0;
    std::exit(OnExit());
  });
}

int MyApp::OnExit() {
  MyFrame::on_frame_destroyed = nullptr;
  if (exit_timer_id != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(exit_timer_id);
  exit_timer_id = 0;
  config.clear();  // saved when changed
  if (services_started) {
    services_started = false;
    try {
      Qel::Event::set_dispatcher(nullptr);
      Qel::MessageWindow::uninitialise();
    } catch (const std::exception&) {
    }
  }
  return 0;
}

MyApp::~MyApp() {
  MyFrame::on_frame_destroyed = nullptr;
  library.clear();
  config.clear();
  if (Qel::Event::has_dispatcher()) Qel::Event::set_dispatcher(nullptr);
  spare_memory.reset();
  qel::platform::set_main_loop(nullptr);
  loop.reset();
}

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
  tg_app_command_line = Qel::join_arguments(argc, argv, TrellanGraph::start_argument_grouping);
  Qel::scrub_password_arguments(argc, argv);
  return wxEntry(argc, argv);
}
