// The about window and the splash on real widgets: program texts, the web
// link, the versions list with its export, the custom button, and the
// splash window at the screen's density closing on a key.
#include "WxTestSupport.h"

#include "quorvel/client/QelAppInfo.h"
#include "quorvel/ui/AboutBoxForms.h"

#include "qel/platform/window_manager_run.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::Click;
using test::Pump;

TEST(AboutWindow, ShowsTheProgramAndListsItsModules) {
    const fs::path dir = fs::temp_directory_path() / ("about_window_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "plugins");
    std::ofstream(dir / "plugins" / "EXTRA.DLL") << "x";
    // A benchmark beside the programs, as a build tree holds them.
    std::ofstream(dir / "plugins" / "quorvel_terminal_bench") << "x";
    fs::permissions(dir / "plugins" / "quorvel_terminal_bench", fs::perms::owner_exec, fs::perm_options::add);
    {
    TQelAboutBox box(nullptr);
    box.FormPosition = fpScreenCenter;
    box.Server = "Orvane 9.1 (stand-in)";
    box.webSiteAddress = "https://example.org/quorvel";
    box.AdvPaths = {dir.string()};
    box.IncludeCustomButton = true;
    box.CustomButtonCaption = "Register";
    int customClicks = 0;
    box.OnCustomButtonClick = [&](void*) { ++customClicks; };
    box.Prepare();
    TFormAboutBox* form = box.Form();
    std::string opened;
    form->OpenAddressHook = [&](const std::string& a) { opened = a; };
    form->Show();
    Pump();

    const TQelAppInfo info;
    EXPECT_EQ(form->LblProduct->GetLabel().utf8_string(),
              info.GetByIndex(TQelAppInfo::ProductName) + " " + info.GetByIndex(TQelAppInfo::ProductVersion));
    EXPECT_EQ(form->LblFileVersion->GetLabel().utf8_string(), "Build " + info.GetByIndex(TQelAppInfo::FileVersion));
    EXPECT_EQ(form->LblServerVersion->GetLabel().utf8_string(), "Orvane 9.1 (stand-in)");
    EXPECT_TRUE(form->BtnCustom->IsShown());
    EXPECT_FALSE(form->ListVersions->IsShown());
    // The labels start below the picture's top quarter, beside the icon.
    EXPECT_EQ(form->LblProduct->GetPosition().y, 132 + 12);
    EXPECT_EQ(form->LblProduct->GetPosition().x, form->IcoImage->GetRect().GetRight() + 1 + 8);
    EXPECT_EQ(form->PaintBox.GetWidth(), form->PnlMain->GetClientSize().x);

    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(form->LblWebsite);
    form->LblWebsite->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(opened, "https://example.org/quorvel");
    Click(form->BtnCustom);
    EXPECT_EQ(customClicks, 1);
    test::Screenshot(form, "about_box");

    Click(form->BtnVersions);
    Pump(20);
    ASSERT_EQ(form->ShowState(), ssVersions);
    EXPECT_TRUE(form->ListVersions->IsShown());
    long extra = -1;
    for (long i = 0; i < form->ListVersions->GetItemCount(); ++i)
        if (form->ListVersions->GetItemText(i, 0) == "  EXTRA.DLL") extra = i;
    ASSERT_NE(extra, -1);
    // The build tree's development programs, the running test program
    // among them, are not the program's modules.
    for (long i = 0; i < form->ListVersions->GetItemCount(); ++i) {
        const std::string name = form->ListVersions->GetItemText(i, 0).utf8_string();
        EXPECT_EQ(name.find("_bench"), std::string::npos) << name;
        EXPECT_EQ(name.find("_tests"), std::string::npos) << name;
    }
    test::Screenshot(form, "about_box_versions");
    EXPECT_EQ(form->ListVersions->GetItemText(extra, 1), "Not available");
    EXPECT_EQ(form->ListVersions->GetItemText(extra, 3).utf8_string(), (dir / "plugins" / "EXTRA.DLL").string());

    wxKeyEvent ctrlA(wxEVT_KEY_DOWN);
    ctrlA.m_keyCode = 'A';
    ctrlA.SetControlDown(true);
    ctrlA.SetEventObject(form->ListVersions);
    form->ListVersions->GetEventHandler()->ProcessEvent(ctrlA);
    EXPECT_EQ(form->ListVersions->GetSelectedItemCount(), form->ListVersions->GetItemCount());
    test::Screenshot(form, "about_box_versions");

    std::string proposed;
    form->SaveDialogHook = [&](const std::string& p) -> std::optional<std::string> {
        proposed = p;
        return (dir / "versions.txt").string();
    };
    ASSERT_TRUE(form->SaveSelectedToFile());
    EXPECT_EQ(proposed, "FileVersions.txt");
    std::stringstream saved;
    saved << std::ifstream(dir / "versions.txt", std::ios::binary).rdbuf();
    EXPECT_EQ(saved.str().rfind("Module Name\tVersion\tDate/Time\tFile Path\r\n", 0), 0u);
    EXPECT_NE(saved.str().find("EXTRA.DLL\tNot available\t"), std::string::npos);
    ASSERT_TRUE(form->SaveSelectedToFile());
    EXPECT_EQ(proposed, (dir / "versions.txt").string());
    // A language names the columns in its own words (the string file's
    // "ListVersions.Columns.Captions"): the header is the list's own.
    const char* german[] = {"Modulname", "Version", "Datum/Zeit", "Dateipfad"};
    for (int c = 0; c < 4; ++c) {
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        column.SetText(wxString::FromUTF8(german[c]));
        form->ListVersions->SetColumn(c, column);
    }
    ASSERT_TRUE(form->SaveSelectedToFile());
    saved.str("");
    saved << std::ifstream(dir / "versions.txt", std::ios::binary).rdbuf();
    EXPECT_EQ(saved.str().rfind("Modulname\tVersion\tDatum/Zeit\tDateipfad\r\n", 0), 0u) << saved.str().substr(0, 60);
    EXPECT_NE(saved.str().find("EXTRA.DLL\tNot available\t"), std::string::npos);

    Click(form->BtnVersions);
    EXPECT_EQ(form->ShowState(), ssNormal);
    EXPECT_FALSE(form->ListVersions->IsShown());
    Click(form->BtnOK);
    Pump();
    EXPECT_FALSE(form->IsShown());
    fs::remove_all(dir);
    }
    Pump(10);  // the window is destroyed on the next idle
}

// About, then Versions, where a window manager runs, with a folder of many
// modules on a long path: the list lies whole inside the window, its last
// row scrolls whole into view, and each column (the paths among them)
// shows its texts whole.
TEST(AboutWindow, TheVersionsListShowsWholeWhereAWindowManagerRuns) {
    if (qel::platform::testing::rerun_under_window_manager()) return;
    const fs::path dir = fs::temp_directory_path() / ("about_versions_" + std::to_string(::getpid())) / "plugins";
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
    for (int i = 0; i < 24; ++i) std::ofstream(dir / ("MODULE" + std::to_string(i) + ".DLL")) << "x";
    {
        TQelAboutBox box(nullptr);
        box.FormPosition = fpScreenCenter;
        box.AdvPaths = {dir.string()};
        box.IncludeVerBtn = true;
        box.Prepare();
        TFormAboutBox* form = box.Form();
        auto active = std::make_shared<bool>(false);
        form->Bind(wxEVT_ACTIVATE, [active](wxActivateEvent& e) {
            e.Skip();
            *active = *active || e.GetActive();
        });
        form->Show();
        const wxLongLong until = wxGetLocalTimeMillis() + 30000;
        while (!*active && wxGetLocalTimeMillis() < until) Pump(1);
        ASSERT_TRUE(*active);
        Click(form->BtnVersions);
        Pump(20);
        wxListCtrl* list = form->ListVersions;
        ASSERT_GE(list->GetItemCount(), 24);
        const wxRect client(form->GetClientSize());
        EXPECT_TRUE(client.Contains(list->GetRect()));
        EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(form->GetScreenRect()))
            << form->GetScreenRect().x << "," << form->GetScreenRect().y << " " << form->GetScreenRect().width << "x"
            << form->GetScreenRect().height;
        // The columns within the list (no sideways scrolling), each text
        // whole in its column.
        int columns = 0;
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            columns += list->GetColumnWidth(c);
            for (long i = 0; i < list->GetItemCount(); ++i)
                EXPECT_LE(list->GetTextExtent(list->GetItemText(i, c)).x, list->GetColumnWidth(c))
                    << list->GetItemText(i, c);
        }
        EXPECT_LE(columns, list->GetClientSize().x) << list->GetColumnWidth(0) << " " << list->GetColumnWidth(1) << " "
                                                    << list->GetColumnWidth(2) << " " << list->GetColumnWidth(3);
        // The last row comes whole into view.
        list->EnsureVisible(list->GetItemCount() - 1);
        Pump(5);
        wxRect last;
        ASSERT_TRUE(list->GetItemRect(list->GetItemCount() - 1, last));
        EXPECT_LE(last.GetBottom(), list->GetClientSize().y) << last.y;
        test::Screenshot(form, "about_box_versions_window_manager");
        // Without the list the window narrows to its own width again.
        Click(form->BtnVersions);
        EXPECT_EQ(form->GetClientSize().x, 529);
        Click(form->BtnOK);
        Pump();
    }
    Pump(10);
    fs::remove_all(dir.parent_path());
}

TEST(AboutWindow, SplashShowsThePictureAndClosesOnAKey) {
    TQelSplashScreen splash(SplashWindowFactory(nullptr));
    splash.ShowSplash(0, false, Quorvel);
    Pump(30);
    auto* form = dynamic_cast<TFormSplash*>(wxWindow::FindWindowByName("FormSplash"));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsShown());
    EXPECT_EQ(form->GetTitle(), "Splash!");
    const TSplashGeometry g = SplashGeometryFor(form->GetDPI().y);
    EXPECT_EQ(form->GetClientSize(), wxSize(g.width, g.height));
    EXPECT_EQ(form->ZoomPercent(), g.zoomPercent);
    test::Screenshot(form, "splash");

    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(form);
    form->GetEventHandler()->ProcessEvent(key);
    Pump();
    EXPECT_EQ(wxWindow::FindWindowByName("FormSplash"), nullptr);
    splash.CloseSplash();  // the window is gone already: nothing to do
    EXPECT_FALSE(splash.SplashShowing());
}

}  // namespace
}  // namespace quorvel
