// The file control window on real widgets against the in-process stand-in.
#include "quorvel/collect/FileControlForm.h"

#include "NetmapRig.h"
#include "WxTestSupport.h"

#include "quorvel/client/QelLocale.h"

#include "qel/platform/mirex_standin_files.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <fstream>

namespace {

using namespace quorvel;
using netmaptest::Rig;

std::vector<std::string> Column(wxListCtrl* list, int column) {
    std::vector<std::string> out;
    for (long i = 0; i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column).utf8_string());
    return out;
}

TEST(FileControlWindow, ShowsDrivesFilesAndDeletesAndSendsFiles) {
    SetFormatSettings(TFormatSettings{});  // "," and "."
    Rig rig;
    rig.Connect();
    rig.stand().add_device(44, "Canyon", "IPPort_1");
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Canyon", "USR", 1000000));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    dialog.Execute("Canyon", 44, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    std::vector<std::string> asked;
    w->AskHook = [&](const std::string& text, const std::string&, TFcButtons) {
        asked.push_back(text);
        return TFcAnswer::Yes;
    };
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_EQ(w->GetTitle(), "File Control: Canyon");
    EXPECT_EQ(Column(w->lvDevices, 0), (std::vector<std::string>{"CPU", "CRD", "USR"}));
    const auto free = Column(w->lvDevices, 1);
    EXPECT_EQ(free[2], "1,000.00 KB");  // USR: empty, 1,000,000 bytes
    EXPECT_EQ(free[1].substr(free[1].size() - 2), "GB");
    EXPECT_EQ(Column(w->lvFiles, 0), (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));
    EXPECT_EQ(Column(w->lvFiles, 1)[0], "running, power up");
    EXPECT_EQ(w->StatusBar->GetStatusText(0), "2 files");
    EXPECT_NE(w->reSummary->GetValue().Find("Running Program: Pump.qpa"), wxNOT_FOUND);

    // Size sort, both ways.
    w->SortFiles(2);
    const auto up = Column(w->lvFiles, 0);
    w->SortFiles(2);
    const auto down = Column(w->lvFiles, 0);
    EXPECT_EQ(up, (std::vector<std::string>{"Calib.qpa", "Pump.qpa"}));
    EXPECT_EQ(down, (std::vector<std::string>{"Pump.qpa", "Calib.qpa"}));

    // Delete the calibration program through the button.
    for (long i = 0; i < w->lvFiles->GetItemCount(); ++i)
        if (w->lvFiles->GetItemText(i) == "Calib.qpa")
            w->lvFiles->SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    test::Pump();
    ASSERT_TRUE(w->tbDelete->IsEnabled());
    test::Click(w->tbDelete);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 1;
    }));
    EXPECT_FALSE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:Calib.qpa"));
    EXPECT_EQ(asked.size(), 1u);

    // A file sent by the window (as from a drop) lands on the drive shown.
    std::ofstream(rig.work / "notes.txt") << "hello";
    w->Ops->RunOnSend = false;
    w->Ops->SendFiles({(rig.work / "notes.txt").string()});
    EXPECT_TRUE(w->ActivityShown());
    EXPECT_FALSE(w->Close());  // not while the activity shows
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 2;
    }));
    EXPECT_TRUE(qel::mirex::logger_file(rig.stand(), "Canyon", "CPU:notes.txt"));
    EXPECT_TRUE(said.empty()) << said.front();
    test::Screenshot(w, "file_control");
    w->Destroy();
    test::Pump();
}

TEST(FileControlWindow, FreeSpaceFromTheStatusCloneAndADroppedFileIsSent) {
    SetFormatSettings(TFormatSettings{});
    Rig rig;
    rig.Connect();
    rig.stand().add_device(53, "Ridge", "IPPort_1");  // no full file information: free space from "Status"
    ASSERT_TRUE(qel::mirex::set_drive_capacity(rig.stand(), "Ridge", "USR", 1000001));
    TFileControlDialog dialog;
    dialog.ServerConnection = &rig.conn;
    const auto temp = rig.work / "sys" / "tempFC";
    dialog.SetParentWorkDir(rig.work.string());  // no window yet: nothing happens
    EXPECT_FALSE(std::filesystem::exists(temp));
    dialog.Execute("Ridge", 53, true);
    TFormFileControl* w = dialog.Window();
    ASSERT_TRUE(w);
    // The temporary folder of viewed files: made, later emptied of its files only.
    dialog.SetParentWorkDir(rig.work.string());
    ASSERT_TRUE(std::filesystem::is_directory(temp));
    EXPECT_EQ(w->Ops->TempFolder, (temp / "").string());
    std::ofstream(temp / "old.txt") << "old";
    std::filesystem::create_directories(temp / "keep");
    dialog.SetParentWorkDir(rig.work.string() + "/");
    EXPECT_FALSE(std::filesystem::exists(temp / "old.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "keep"));
    std::vector<std::string> said;
    w->MessageHook = [&](const std::string& t) { said.push_back(t); };
    auto freeOf = [&](const std::string& device) {
        const long row = w->lvDevices->FindItem(-1, wxString::FromUTF8(device));
        return row == wxNOT_FOUND ? std::string() : w->lvDevices->GetItemText(row, 1).utf8_string();
    };
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return !freeOf("USR").empty() && !freeOf("CRD").empty() && !freeOf("CPU").empty();
    }, 10000)) << w->clonedStatus << " " << w->collecting;
    EXPECT_EQ(w->clonedStatus, "FC_Status");
    EXPECT_TRUE(w->collecting);
    EXPECT_EQ(freeOf("USR"), "1.00 MB");
    EXPECT_EQ(freeOf("CRD"), "8.00 GB");

    // A file dropped on the file list goes to the device shown.
    std::ofstream(rig.work / "dropped.txt") << "dropped";
    auto* target = dynamic_cast<wxFileDropTarget*>(w->lvFiles->GetDropTarget());
    ASSERT_TRUE(target);
    wxArrayString names;
    names.Add(wxString::FromUTF8((rig.work / "dropped.txt").string()));
    w->Ops->RunOnSend = false;
    w->cbSetAttributes->SetValue(false);
    EXPECT_TRUE(target->OnDropFiles(5, 5, names));
    EXPECT_TRUE(w->ActivityShown());
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return qel::mirex::logger_file(rig.stand(), "Ridge", "CPU:dropped.txt").has_value() && !w->ActivityShown();
    }, 10000));
    EXPECT_TRUE(said.empty()) << said.front();
    // The cloned area's free space follows the files.
    test::Click(w->tbRefresh);
    ASSERT_TRUE(rig.Until([&] {
        test::Pump(1);
        return w->lvFiles->GetItemCount() == 3;
    }, 10000));
    w->Close(true);
    test::Pump();
    EXPECT_EQ(dialog.Window(), nullptr);
}

}  // namespace

namespace {

TEST(StationNameChangeWindow, FileControlButtonFiresItsEventAndKeepsTheWarningOpen) {
    auto* w = new quorvel::TFormStationNameChange(nullptr);
    int clicks = 0;
    w->OnFileControlClick = [&](quorvel::TFormStationNameChange* form) {
        EXPECT_EQ(form, w);
        ++clicks;
    };
    w->Show();
    quorvel::test::Pump();
    EXPECT_EQ(w->GetTitle(), "Change Reported Station Name");
    quorvel::test::Click(w->BtnFileControl);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(w->IsShown());
    EXPECT_EQ(w->BtnContinue->GetId(), wxID_OK);
    EXPECT_EQ(w->BtnCancel->GetId(), wxID_CANCEL);
    quorvel::test::Screenshot(w, "station_name_change");
    w->Destroy();
    quorvel::test::Pump();
}

}  // namespace
