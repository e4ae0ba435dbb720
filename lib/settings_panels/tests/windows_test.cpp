// The status bar, the small dialogs, the art pictures, the about box and
// the HTML windows, through their real widgets.
#include "qel/settings_panels/browser.h"
#include "qel/settings_panels/wx/about.h"
#include "qel/html/html.h"
#include "qel/settings_panels/wx/art.h"
#include "qel/settings_panels/wx/dlg_login.h"
#include "qel/settings_panels/wx/html.h"
#include "qel/settings_panels/wx/status_bar.h"
#include "wx_support.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/html/helpctrl.h>
#include <wx/html/htmlcell.h>

#include <filesystem>
#include <fstream>

using namespace paneltest;

namespace {

class CountingClient : public MyStatusBarClient {
public:
  void on_connection_double_clicked() override { ++clicks; }
  int clicks = 0;
};

TEST(StatusBar, StatesTextsAndPlace) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "status bar", wxDefaultPosition, wxSize(520, 120));
  CountingClient client;
  auto* bar = new MyStatusBar(frame, wxID_ANY, &client);
  frame->SetStatusBar(bar);
  frame->Show();
  pump(100);
  EXPECT_EQ(bar->get_connection_state(), 0);
  EXPECT_EQ(bar->get_connection()->get_state(), 0);
  // The box's colour, read back from what it paints.
  auto colour_at = [&](int x, int y) {
    bar->get_connection()->Update();
    pump(20);
    const wxSize size = bar->get_connection()->GetSize();
    wxBitmap bitmap(size);
    wxMemoryDC memory(bitmap);
    wxClientDC source(bar->get_connection());
    memory.Blit(0, 0, size.x, size.y, &source, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
  };
  struct Case {
    int32_t state;
    const char16_t* text;
    wxColour fill;  // invalid: none chosen
  } cases[] = {{0, u"Connecting: localhost", *wxCYAN},
               {1, u"Connected: localhost", *wxGREEN},
               {2, u"Disconnected: localhost", *wxRED},
               {7, u"Unknown: localhost", wxColour()}};
  for (const Case& c : cases) {
    bar->set_connection_state(c.state, u"localhost");
    EXPECT_EQ(bar->get_text(), c.text);
    EXPECT_EQ(bar->get_connection()->get_state(), c.state);
    const wxSize best = bar->get_connection()->GetBestSize();
    EXPECT_EQ(bar->get_connection()->GetPosition(), wxPoint(bar->GetClientSize().x - best.x - 1, 2));
    EXPECT_EQ(bar->get_connection()->GetSize(), best);
    if (c.fill.IsOk()) {
      // The box is repainted by the toolkit's idle work; wait for it.
      EXPECT_TRUE(pump_until([&] { return colour_at(2, 2) == c.fill; }, 15000)) << c.state;
    }
    save_screenshot(bar, "status_bar_state_" + std::to_string(c.state));
  }
  // A text of the same measured size leaves the box where it is.
  bar->set_connection_state(1, u"localhost");
  const wxPoint before = bar->get_connection()->GetPosition();
  bar->get_connection()->Move(before.x - 5, 2);
  bar->set_connection_state(1, u"localhost");
  EXPECT_EQ(bar->get_connection()->GetPosition(), wxPoint(before.x - 5, 2));
  bar->get_connection()->Move(before);

  bar->set_connection_state(1, u"localhost");
  frame->SetSize(wxSize(700, 120));
  pump_until([&] { return bar->GetClientSize().x > 600; }, 2000);
  pump(50);
  const wxSize best = bar->get_connection()->GetBestSize();
  EXPECT_EQ(bar->get_connection()->GetPosition(), wxPoint(bar->GetClientSize().x - best.x - 1, 2));
  bar->set_connection_state(2, u"host:6790");
  EXPECT_TRUE(pump_until([&] { return colour_at(2, 2) == *wxRED; }, 3000));
  save_screenshot(bar, "status_bar");

  wxMouseEvent dclick(wxEVT_LEFT_DCLICK);
  bar->get_connection()->GetEventHandler()->ProcessEvent(dclick);
  EXPECT_EQ(client.clicks, 1);
  frame->Destroy();
  pump(20);
}

TEST(IntEntryDialog, OkOnlyWhileValid) {
  IntEntryDialog dialog(nullptr, "Address", "New Trellan address", 12, 1, 4094);
  wxTextCtrl* text = dialog.get_spin()->get_text();
  bool ok_after_5000 = true, ok_after_77 = false;
  wxTheApp->CallAfter([&] {
    text->SetValue("5000");
    ok_after_5000 = dialog.get_ok()->IsEnabled();
    text->SetValue("77");
    ok_after_77 = dialog.get_ok()->IsEnabled();
    save_screenshot(&dialog, "int_entry_dialog");
    wxCommandEvent click(wxEVT_BUTTON, 2);
    click.SetEventObject(dialog.get_ok());
    dialog.get_ok()->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(dialog.ShowModal(), 5100);
  EXPECT_FALSE(ok_after_5000);
  EXPECT_TRUE(ok_after_77);
  EXPECT_EQ(dialog.get_value(), 77);

  IntEntryDialog cancelled(nullptr, "Address", "New Trellan address", 12, 1, 4094);
  wxTheApp->CallAfter([&] {
    cancelled.get_spin()->get_text()->SetValue("99");
    wxCommandEvent click(wxEVT_BUTTON, 3);
    cancelled.GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(cancelled.ShowModal(), 5101);
  EXPECT_EQ(cancelled.get_value(), 12);
}

class OpenArtProvider : public QelArtProvider {
public:
  using QelArtProvider::CreateBitmap;
};

TEST(ArtProvider, SizesAndIdentifiers) {
  OpenArtProvider art;
  struct Case {
    wxArtID id;
    wxSize asked;
    wxSize got;  // (0, 0): the null bitmap
  } cases[] = {
      {art_id_zoom_in, wxSize(-1, -1), wxSize(32, 32)}, {art_id_add, wxSize(16, 16), wxSize(16, 16)},
      {art_id_add, wxSize(16, 24), wxSize(16, 24)},     {art_id_add, wxSize(0, 16), wxSize(32, 32)},
      {art_id_add, wxSize(16, -1), wxSize(32, 32)},     {"ART_ID_ADD", wxSize(-1, -1), wxSize(0, 0)},
      {"", wxSize(-1, -1), wxSize(0, 0)},               {wxART_HELP, wxSize(48, 48), wxSize(48, 48)},
  };
  for (const Case& c : cases) {
    const wxBitmap bitmap = art.CreateBitmap(c.id, wxART_TOOLBAR, c.asked);
    if (c.got == wxSize(0, 0)) {
      EXPECT_FALSE(bitmap.IsOk()) << c.id;
    } else {
      ASSERT_TRUE(bitmap.IsOk()) << c.id;
      EXPECT_EQ(bitmap.GetSize(), c.got) << c.id;
    }
  }
  // The sheet of all pictures, twice their size, for the eye.
  const auto& ids = QelArtProvider::identifiers();
  ASSERT_EQ(ids.size(), 30u);
  wxImage sheet(10 * 72, 3 * 72);
  sheet.SetRGB(wxRect(0, 0, sheet.GetWidth(), sheet.GetHeight()), 235, 235, 235);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const wxImage picture = art.CreateBitmap(ids[i], wxART_OTHER, wxSize(64, 64)).ConvertToImage();
    // A picture with nothing drawn would be wholly transparent.
    int opaque = 0;
    for (int p = 0; p < 64 * 64; ++p) opaque += picture.GetAlpha()[p] > 128;
    EXPECT_GT(opaque, 100) << ids[i];
    sheet.Paste(picture, int(i % 10) * 72 + 4, int(i / 10) * 72 + 4, wxIMAGE_ALPHA_BLEND_COMPOSE);
  }
  save_image(sheet, "art_provider");
}

TEST(AboutBox, ScalesTheIconAndShowsItsLines) {
  wxImage wide(128, 32);
  wide.SetRGB(wxRect(0, 0, 128, 32), 46, 160, 67);
  AboutBox about("Trellan Graph", Qel::VersionNumber("2.16.2"), "Copyright the Quorvel authors",
                 wxBitmap(wide), "Server: mirex-server 1.3.14.2");
  EXPECT_EQ(about.get_icon().GetSize(), wxSize(64, 32));
  EXPECT_GE(about.get_banner().GetWidth(), 525);
  bool found_version = false;
  for (wxWindow* child : about.GetChildren())
    if (auto* label = dynamic_cast<TransparentLabel*>(child))
      found_version |= label->get_text() == "Version 2.16.02 ";
  EXPECT_TRUE(found_version);
  auto* link = dynamic_cast<Hyperlink*>(about.FindWindow("Hyperlink"));
  ASSERT_NE(link, nullptr);
  std::vector<std::string> launched;
  Qel::Panels::browser_launcher() = [&](const std::string& url) {
    launched.push_back(url);
    return true;
  };
  wxMouseEvent released(wxEVT_LEFT_UP);
  link->GetEventHandler()->ProcessEvent(released);
  Qel::Panels::browser_launcher() = nullptr;
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(wxString(launched[0]), link->get_link());
  wxTheApp->CallAfter([&] {
    save_screenshot(&about, "about_box");
    wxCloseEvent close(wxEVT_CLOSE_WINDOW);
    about.GetEventHandler()->ProcessEvent(close);
  });
  EXPECT_EQ(about.ShowModal(), 5100);
}

class OpenLinkedHtml : public MyLinkedHtmlWindow {
public:
  using MyLinkedHtmlWindow::MyLinkedHtmlWindow;
  void click(const wxString& href) { OnLinkClicked(wxHtmlLinkInfo(href)); }
};

TEST(HtmlWindows, LinkedWindowKeepsFileLinksInsideItsFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qelpanels_html_" + std::to_string(::getpid()));
  fs::create_directories(root / "help" / "doc");
  std::ofstream(root / "help" / "index.html") << "<html><head><title>Index</title></head><body>"
                                              << "<a name=\"x\">x</a></body></html>";
  std::ofstream(root / "help" / "doc" / "a.html") << "<html><head><title>Page A</title></head><body>A</body></html>";
  std::ofstream(root / "outside.html") << "<p>outside</p>";
  std::vector<std::string> launched;
  Qel::Panels::browser_launcher() = [&](const std::string& url) {
    launched.push_back(url);
    return true;
  };
  auto* frame = new wxFrame(nullptr, wxID_ANY, "help", wxDefaultPosition, wxSize(400, 300));
  auto* html = new OpenLinkedHtml(frame, 90);
  html->set_base_path(wxString((root / "help" / "index.html").string()));
  std::vector<wxString> titles;
  int link_events = 0;
  frame->Bind(EVT_MY_HTML_TITLE, [&](wxCommandEvent& e) { titles.push_back(e.GetString()); });
  frame->Bind(EVT_MY_HTML_LINK, [&](MyHtmlWindowLinkEvent&) { ++link_events; });
  frame->Show();
  ASSERT_TRUE(html->LoadFile(wxFileName((root / "help" / "index.html").string())));
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.back(), "Index");

  html->click("#x");
  EXPECT_EQ(link_events, 1);
  html->click("https://example.org/help");
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], "https://example.org/help");
  html->click("../outside.html");
  html->click("/etc/passwd");
  EXPECT_EQ(launched.size(), 1u);
  EXPECT_EQ(titles.back(), "Index");
  html->click("doc/a.html");
  EXPECT_EQ(titles.back(), "Page A");
  EXPECT_EQ(link_events, 1);
  // A page given as text resolves against the base path's folder.
  html->click("../index.html");
  EXPECT_EQ(titles.back(), "Index");
  html->click("../outside.html");
  EXPECT_EQ(titles.back(), "Index");
  Qel::Panels::browser_launcher() = nullptr;
  frame->Destroy();
  pump(20);
  fs::remove_all(root);
}

TEST(HtmlWindows, MessageDialogButtonsAndRedirect) {
  HtmlMessageDialog yes_no(nullptr, "<p>Apply the <b>changes</b>?</p>", false, "/usr/share/doc", 0xA | 0x80);
  EXPECT_EQ(yes_no.FindWindow(5100), nullptr);
  ASSERT_NE(yes_no.FindWindow(5103), nullptr);
  ASSERT_NE(yes_no.FindWindow(5104), nullptr);
  EXPECT_EQ(yes_no.GetDefaultItem(), yes_no.FindWindow(5104));
  EXPECT_EQ(yes_no.get_base_url(), "file:///usr/share/doc");
  MyHtmlWindowOpeningUrlEvent opening(1, 0, "pic.png");
  yes_no.get_html()->GetEventHandler()->ProcessEvent(opening);
  EXPECT_EQ(opening.status, 2);
  EXPECT_EQ(opening.redirect, "file:///usr/share/doc/pic.png");
  MyHtmlWindowOpeningUrlEvent absolute(1, 0, "https://example.org/p.png");
  yes_no.get_html()->GetEventHandler()->ProcessEvent(absolute);
  EXPECT_EQ(absolute.status, 0);
  wxTheApp->CallAfter([&] {
    save_screenshot(&yes_no, "html_message_dialog");
    wxCommandEvent click(wxEVT_BUTTON, 5104);
    yes_no.FindWindow(5104)->GetEventHandler()->ProcessEvent(click);
  });
  EXPECT_EQ(yes_no.ShowModal(), 5104);

  HtmlMessageDialog bare(nullptr, "plain words", false, "", 0);
  for (int id : {5100, 5101, 5103, 5104}) EXPECT_EQ(bare.FindWindow(id), nullptr);
  wxTheApp->CallAfter([&] { bare.Close(); });
  EXPECT_EQ(bare.ShowModal(), 5101);
}

TEST(HtmlWindows, DocumentsAndTheHelpBook) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "document", wxDefaultPosition, wxSize(300, 200));
  auto* html = new MyHtmlWindow(frame, 92);
  wxString title;
  frame->Bind(EVT_MY_HTML_TITLE, [&](wxCommandEvent& e) { title = e.GetString(); });
  Qel::Html::Document document("Summary");
  document.add_tag(Qel::Html::TagPtr(new Qel::Html::Text("r\xC3\xA9sum\xC3\xA9", "p")));
  html->set_document(document);
  EXPECT_EQ(title, "Summary");
  EXPECT_TRUE(html->ToText().Contains(wxString::FromUTF8("r\xC3\xA9sum\xC3\xA9")));
  frame->Destroy();
  pump(20);

  // The help book the log-in dialog opens at context 9000.
  EXPECT_TRUE(DlgLogin::help_book_path().EndsWith("/help/tools.hhp"));
  const char* bin = std::getenv("QEL_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  wxHtmlHelpController help(wxHF_DEFAULT_STYLE);
  ASSERT_TRUE(help.AddBook(wxFileName(wxString(bin) + "/help/tools.hhp")));
  EXPECT_TRUE(help.DisplaySection(9000));
  pump(100);
  ASSERT_NE(help.GetFrame(), nullptr);
  help.GetFrame()->Close(true);
  pump(50);
}

TEST(HtmlWindows, CtrlCCopiesTheSelection) {
  auto* frame = new wxFrame(nullptr, wxID_ANY, "copy", wxDefaultPosition, wxSize(300, 200));
  auto* html = new MyHtmlWindow(frame, 91);
  frame->Show();
  html->SetPage("Hello");
  EXPECT_TRUE(send_key(html, wxEVT_KEY_DOWN, 'C', wxMOD_CONTROL));  // consumed without a selection too
  EXPECT_FALSE(send_key(html, wxEVT_KEY_DOWN, 'C'));
  frame->Destroy();
  pump(20);
}

}  // namespace
