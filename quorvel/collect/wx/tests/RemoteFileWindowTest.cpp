// The server-computer file dialog on real widgets against the stand-in's sandbox.
#include "quorvel/collect/RemoteFileForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <fstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;

std::vector<std::string> RfwNames(wxListCtrl* list) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i).utf8_string());
    return out;
}

// A window made while another language is chosen shows that language's
// texts, looked up under the form's name.
TEST(RemoteFileWindow, TakesTheChosenLanguagesTexts) {
    quorveltest::TGermanStrings strings(
        "rfw_strings",
        R"(<group name="RemoteFileDialog">)"
        R"(<string name="BtnCancel.Caption"><english>x</english><translated>Abbrechen</translated></string>)"
        R"(</group>)");
    ASSERT_TRUE(strings.loader->loadLanguages());
    ASSERT_TRUE(strings.loader->setLanguage(1031u));
    auto* form = new TFormRemoteFileDialog(nullptr);
    EXPECT_EQ(form->BtnCancel->GetLabel().utf8_string(), "Abbrechen");
    form->Destroy();
    test::Pump();
}

TEST(RemoteFileWindow, ChoosesTwoFilesAndAForcedExtensionThroughTheWidgets) {
    TRemotePathSyntax::Reset();
    Rig rig;
    rig.Connect();
    TRemoteFileDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.FileName = "report.dat\nsecond line ignored";
    dialog.Filter = "Data File (*.dat)|*.dat|All Files (*.*)|*.*";
    dialog.MultiSelect = true;
    dialog.Title = "Data File";
    bool listed = false;
    // "Open" and the existence check that closes the window.
    auto OpenAndWait = [&](TFormRemoteFileDialog& w) {
        test::Click(w.BtnOpen);
        EXPECT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w.Result != wxID_NONE;
        }));
        return w.Result;
    };
    dialog.ShowWindow = [&](TFormRemoteFileDialog& w) {
        w.Show();
        listed = rig.Until([&] {
            test::Pump(1);
            return w.LvElements->GetItemCount() > 0;
        });
        // Only ".dat" files of the server's default folder, one per row.
        std::ofstream(rig.work / "files" / "Data" / "B.dat") << "b";
        test::KeyDown(w.LvElements, WXK_F5);
        EXPECT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w.LvElements->GetItemCount() == 2;
        }));
        EXPECT_EQ(RfwNames(w.LvElements), (std::vector<std::string>{"B.dat", "Weir.Hourly.dat"}));
        EXPECT_EQ(w.GetTitle(), "Data File");
        EXPECT_EQ(w.cbLookIn->GetValue(), "/Data");
        EXPECT_EQ(w.cbFilter->GetStringSelection(), "Data File (*.dat)");
        for (long i = 0; i < 2; ++i) w.LvElements->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        test::Pump();
        EXPECT_EQ(w.EditFileName->GetValue(), "\"B.dat\" \"Weir.Hourly.dat\"");
        test::Screenshot(&w, "remote_file_dialog");
        return OpenAndWait(w);
    };
    ASSERT_TRUE(dialog.execute());
    EXPECT_TRUE(listed);
    EXPECT_EQ(dialog.FileName, "/Data/B.dat\n/Data/Weir.Hourly.dat");
    EXPECT_EQ(dialog.FilesThatExist, "/Data/B.dat\n/Data/Weir.Hourly.dat");
    EXPECT_EQ(dialog.FilterIndex, 0);

    // A typed name gets the forced extension; it does not exist yet.
    dialog.FileName = "/Data/";
    dialog.MultiSelect = false;
    dialog.ForcedExtension = ".dat";
    dialog.ShowWindow = [&](TFormRemoteFileDialog& w) {
        w.Show();
        EXPECT_TRUE(rig.Until([&] {
            test::Pump(1);
            return w.LvElements->GetItemCount() > 0;
        }));
        w.EditFileName->SetValue("report.csv");
        return OpenAndWait(w);
    };
    ASSERT_TRUE(dialog.execute());
    EXPECT_EQ(dialog.FileName, "/Data/report.dat");
    EXPECT_EQ(dialog.FilesThatExist, "");

    // Cancel returns nothing.
    dialog.ShowWindow = [&](TFormRemoteFileDialog& w) {
        w.Show();
        test::Click(w.BtnCancel);
        return w.Result;
    };
    EXPECT_FALSE(dialog.execute());
    TRemotePathSyntax::Reset();
}

TEST(RemoteFileWindow, NewFolderIsCreatedAndSelected) {
    TRemotePathSyntax::Reset();
    Rig rig;
    rig.Connect();
    auto* w = new TFormRemoteFileDialog(nullptr);
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    w->NewFolderHook = [] { return std::optional<std::string>("Archive"); };
    w->Init(rig.conn, "/Data/x.dat", "All Files (*.*)|*.*", TRemoteViewStyle::vsReport, 0, false, "");
    w->Show();
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->LvElements->GetItemCount() > 0;
    }));
    test::Click(w->BtnDirNew);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        const auto names = RfwNames(w->LvElements);
        return std::find(names.begin(), names.end(), "Archive") != names.end();
    }));
    EXPECT_TRUE(std::filesystem::is_directory(rig.work / "files" / "Data" / "Archive"));
    long selected = w->LvElements->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    ASSERT_NE(selected, -1);
    EXPECT_EQ(w->LvElements->GetItemText(selected), "Archive");
    // Up one level lists the sandbox's root.
    test::Click(w->BtnDirUp);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->cbLookIn->GetValue() == "/";
    }));
    EXPECT_TRUE(said.empty());
    w->Destroy();
    test::Pump();
    TRemotePathSyntax::Reset();
}

}  // namespace
