// The log-in dialog against mirex-server over TCP; message boxes are
// answered through the toolkit's modal dialog hook.
#include "qel/platform/mirex_standin.h"
#include "qel/settings_panels/wx/dlg_login.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "wx_support.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <filesystem>

using namespace paneltest;

namespace {

// Answers every message box with OK and keeps its text.
class BoxAnswerer : public wxModalDialogHook {
public:
  BoxAnswerer() { Register(); }
  ~BoxAnswerer() override { Unregister(); }
  std::vector<wxString> texts;

protected:
  int Enter(wxDialog* dialog) override {
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
      texts.push_back(box->GetMessage());
      return wxID_OK;
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}
};

class DlgLoginTest : public ::testing::Test {
protected:
  void SetUp() override {
    qel::mirex::StandInOptions options;
    options.port = 0;
    options.security = true;
    std::string error;
    ASSERT_TRUE(server.start(options, &error)) << error;
    server.add_account("ann", "pw", 3000);
    folder = std::filesystem::temp_directory_path() /
             ("qelpanels_dlg_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    store = Qel::SharedPtr<Qel::LoginManager>(new Qel::LoginManager(folder.string().c_str(), true));
    store->load();
    frame = new wxFrame(nullptr, wxID_ANY, "Trellan Graph", wxDefaultPosition, wxSize(600, 150));
    bar = new MyStatusBar(frame, wxID_ANY, nullptr);
    frame->SetStatusBar(bar);
    frame->Show();
    bar->set_connection_state(2, u"localhost");
  }
  void TearDown() override {
    frame->Destroy();
    pump(20);
    server.stop();
    std::filesystem::remove_all(folder);
  }
  wxString here() const { return wxString::Format("127.0.0.1:%u", unsigned(server.port())); }

  // Types the entries into the dialog's controls and presses OK.
  static void enter(DlgLogin& dialog, const wxString& server_text, const wxString& user, const wxString& password) {
    static_cast<wxComboBox*>(dialog.FindWindow(DlgLogin::id_server))->SetValue(server_text);
    static_cast<wxTextCtrl*>(dialog.FindWindow(DlgLogin::id_user))->SetValue(user);
    static_cast<wxTextCtrl*>(dialog.FindWindow(DlgLogin::id_password))->SetValue(password);
    wxCommandEvent click(wxEVT_BUTTON, 5100);
    dialog.FindWindow(5100)->GetEventHandler()->ProcessEvent(click);
  }

  qel::mirex::StandInServer server;
  std::filesystem::path folder;
  Qel::SharedPtr<Qel::LoginManager> store;
  wxFrame* frame = nullptr;
  MyStatusBar* bar = nullptr;
};

TEST_F(DlgLoginTest, LogsOnAndStoresTheLogin) {
  DlgLogin dialog(bar, store, "Trellan Graph 2.16", true);
  EXPECT_EQ(dialog.GetTitle(), "Trellan Graph 2.16 - Log into Server");
  auto* combo = static_cast<wxComboBox*>(dialog.FindWindow(DlgLogin::id_server));
  EXPECT_EQ(combo->GetValue(), "localhost");
  EXPECT_EQ(static_cast<wxTextCtrl*>(dialog.FindWindow(DlgLogin::id_user))->GetValue(), "");
  auto* remember = static_cast<wxCheckBox*>(dialog.FindWindow(DlgLogin::id_remember));
  auto* automatic = static_cast<wxCheckBox*>(dialog.FindWindow(DlgLogin::id_automatic));
  wxTheApp->CallAfter([&] {
    save_screenshot(&dialog, "dlg_login");
    enter(dialog, here(), "ann", "pw");
    remember->SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, DlgLogin::id_remember);
    ticked.SetInt(1);
    remember->GetEventHandler()->ProcessEvent(ticked);
    // Ticking "automatic" ticks and locks "remember".
    automatic->SetValue(true);
    wxCommandEvent clicked(wxEVT_CHECKBOX, DlgLogin::id_automatic);
    clicked.SetInt(1);
    automatic->GetEventHandler()->ProcessEvent(clicked);
    EXPECT_TRUE(remember->GetValue());
    EXPECT_FALSE(remember->IsEnabled());
    // Entering only the server and OK again would be in progress: OK is off.
    wxCommandEvent click(wxEVT_BUTTON, 5100);
    dialog.FindWindow(5100)->GetEventHandler()->ProcessEvent(click);
    EXPECT_FALSE(dialog.FindWindow(5100)->IsEnabled());
    EXPECT_FALSE(combo->IsEnabled());
    EXPECT_EQ(bar->get_connection_state(), 0);
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_TRUE(dialog.estimator());
  EXPECT_EQ(bar->get_connection_state(), 1);
  const std::string address = here().ToStdString();
  EXPECT_EQ(bar->get_text(), u"Connected: " + std::u16string(address.begin(), address.end()));
  Qel::LoginManager reread(folder.string().c_str(), true);
  reread.load();
  EXPECT_EQ(std::string(reread.get_server().c_str()), here().ToStdString());
  EXPECT_TRUE(reread.get_automatic());

  // The next dialog starts with both boxes ticked and "remember" locked; the
  // first edit unticks both.
  DlgLogin again(bar, store, "Trellan Graph 2.16", true);
  auto* remember2 = static_cast<wxCheckBox*>(again.FindWindow(DlgLogin::id_remember));
  auto* automatic2 = static_cast<wxCheckBox*>(again.FindWindow(DlgLogin::id_automatic));
  EXPECT_TRUE(remember2->GetValue() && automatic2->GetValue());
  EXPECT_FALSE(remember2->IsEnabled());
  EXPECT_EQ(static_cast<wxTextCtrl*>(again.FindWindow(DlgLogin::id_user))->GetValue(), "ann");
  static_cast<wxTextCtrl*>(again.FindWindow(DlgLogin::id_password))->SetValue("other");
  EXPECT_FALSE(remember2->GetValue() || automatic2->GetValue());
  EXPECT_TRUE(remember2->IsEnabled());
  // A server typed in another case fills its login.
  static_cast<wxComboBox*>(again.FindWindow(DlgLogin::id_server))->SetValue(here().Upper());
  EXPECT_EQ(static_cast<wxTextCtrl*>(again.FindWindow(DlgLogin::id_password))->GetValue(), "pw");
}

TEST_F(DlgLoginTest, ChoosingAServerFromTheList) {
  store->set_login("plain-host", u"bob", u"b", false, false);
  store->set_login("kept-host:7000", u"ann", u"secret", true, false);
  DlgLogin dialog(bar, store, "Trellan Graph 2.16", true);
  auto* combo = static_cast<wxComboBox*>(dialog.FindWindow(DlgLogin::id_server));
  auto* user = static_cast<wxTextCtrl*>(dialog.FindWindow(DlgLogin::id_user));
  auto* remember = static_cast<wxCheckBox*>(dialog.FindWindow(DlgLogin::id_remember));
  auto* automatic = static_cast<wxCheckBox*>(dialog.FindWindow(DlgLogin::id_automatic));
  ASSERT_EQ(combo->GetCount(), 3u);  // and "localhost" from the empty store
  EXPECT_EQ(combo->GetValue(), "kept-host:7000");
  EXPECT_TRUE(remember->GetValue());
  // The toolkit's selection: the combo box event, then the text event.
  auto choose = [&](int index) {
    combo->SetSelection(index);
    wxCommandEvent selected(wxEVT_COMBOBOX, DlgLogin::id_server);
    selected.SetInt(index);
    selected.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(selected);
    wxCommandEvent typed(wxEVT_TEXT, DlgLogin::id_server);
    typed.SetEventObject(combo);
    combo->GetEventHandler()->ProcessEvent(typed);
  };
  choose(1);
  EXPECT_EQ(combo->GetValue(), "plain-host");
  EXPECT_EQ(user->GetValue(), "");
  EXPECT_FALSE(remember->GetValue() || automatic->GetValue());
  choose(0);
  EXPECT_EQ(user->GetValue(), "ann");
  EXPECT_TRUE(remember->GetValue());
  EXPECT_FALSE(automatic->GetValue());
}

TEST_F(DlgLoginTest, WrongPasswordShowsOneBoxThenRetrySucceeds) {
  BoxAnswerer boxes;
  DlgLogin dialog(bar, store, "Trellan Graph 2.16", true);
  bool retried = false;
  wxTheApp->CallAfter([&] {
    enter(dialog, here(), "ann", "wrong");
    if (!pump_until([&] { return !boxes.texts.empty() && dialog.FindWindow(5100)->IsEnabled(); })) return;
    retried = true;
    enter(dialog, here(), "ann", "pw");
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_TRUE(retried);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0],
            "\nThe server did not recognise your user name/password\n\nYou can change your login information "
            "and/or press Connect to retry the connection or you can press Cancel to close this dialogue.");
}

TEST_F(DlgLoginTest, RefusedConnectionShowsNoBoxAndCancelRestores) {
  BoxAnswerer boxes;
  const unsigned port = server.port();
  server.stop();
  DlgLogin dialog(bar, store, "Trellan Graph 2.16", false);
  bool failed_state_seen = false;
  wxString messages;
  wxTheApp->CallAfter([&] {
    enter(dialog, wxString::Format("127.0.0.1:%u", port), "", "");
    if (pump_until([&] { return dialog.FindWindow(5100)->IsEnabled() && bar->get_connection_state() == 2; })) {
      failed_state_seen = bar->get_text() == u"Disconnected: localhost";
      messages = static_cast<wxTextCtrl*>(dialog.FindWindow(DlgLogin::id_messages))->GetValue();
      save_screenshot(&dialog, "dlg_login_failed");
    }
    dialog.Close();
  });
  EXPECT_EQ(dialog.ShowModal(), 5101);
  EXPECT_TRUE(failed_state_seen);
  EXPECT_TRUE(boxes.texts.empty());
  EXPECT_TRUE(messages.StartsWith(wxString::Format("Please wait while we connect to 127.0.0.1:%u\n\n", port)));
  EXPECT_TRUE(messages.Contains("Socket connection failed"));
  EXPECT_EQ(bar->get_connection_state(), 2);  // the state before the dialog
}

}  // namespace
