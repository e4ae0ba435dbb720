// The main window's Add Datalogger under Xvfb with the hosted stand-in (its
// built-in world): the wizard adds a direct logger, which the list then
// shows and selects.
#include "WxTestSupport.h"

#include "MainTestSupport.h"
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/ui/KiroWizardForm.h"
#include "quorvel/ui/MainForm.h"

#include "qel/platform/shm.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/vlbox.h>

#include <filesystem>

namespace quorvel {
namespace fs = std::filesystem;

namespace {

bool KwPumpUntil(const std::function<bool()>& pred, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (pred()) return true;
        test::Pump(2);
        wxMilliSleep(20);
    }
    return pred();
}

}  // namespace

TEST(KiroWizardMain, AddDataloggerPutsTheNewLoggerInTheList) {
    const fs::path work = fs::temp_directory_path() / ("qkiromain-" + std::to_string(::getpid()));
    fs::remove_all(work);
    const std::string g = "Global\\qkiromain-" + std::to_string(::getpid());
    const std::string l = "qkiromain-" + std::to_string(::getpid());
    TQelAppInfo::SetCommandLine({"/workdir=" + work.string(), "/ipPort=" + std::to_string(maintest::FreePort())});
    auto* form = new TFormMain(maintest::BinDir(), nullptr, g, l);
    std::vector<std::string> messages;
    form->MessageHook = [&](const std::string& m) { messages.push_back(m); };
    form->ConfirmHook = [](const std::string&) { return true; };
    ASSERT_TRUE(form->Start());
    form->Show();
    ASSERT_TRUE(KwPumpUntil([&] { return form->lbLgrs->GetItemCount() == 3; }));
    ASSERT_TRUE(KwPumpUntil([&] { return form->GetMenuBar()->IsEnabled(TFormMain::ID_miAddLogger); }));

    wxCommandEvent add(wxEVT_MENU, TFormMain::ID_miAddLogger);
    form->GetEventHandler()->ProcessEvent(add);
    ASSERT_NE(form->KiroWizard(), nullptr);
    TFormKiroWizard& wizard = form->KiroWizard()->Form();
    wizard.MessageHook = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_TRUE(form->KiroWizard()->Showing());
    EXPECT_FALSE(form->GetMenuBar()->IsEnabled(TFormMain::ID_miAddLogger));
    test::Click(wizard.BtnNext);
    ASSERT_EQ(wizard.ActivePage(), wpSelectLogger);
    auto clickType = [&](unsigned i) {
        wizard.lbLgrType->SetSelection(int(i));
        wxCommandEvent e(wxEVT_LISTBOX, wizard.lbLgrType->GetId());
        e.SetEventObject(wizard.lbLgrType);
        e.SetInt(int(i));
        wizard.lbLgrType->GetEventHandler()->ProcessEvent(e);
    };
    // Types 57, 58, 60 and 65 are not offered here (the stand-in has 60 and
    // 65 among its loggers).
    for (unsigned i = 0; i < wizard.lbLgrType->GetItemCount(); ++i) {
        clickType(i);
        for (int code : {57, 58, 60, 65}) EXPECT_NE(wizard.LgrType(), TOrvaneDevice::IntToDevType(code)) << code;
    }
    EXPECT_TRUE(wizard.IncludeInternalStationName);
    EXPECT_FALSE(wizard.IncludeSchedColl);
    EXPECT_FALSE(wizard.IncludeMaxTimeOnline);
    for (unsigned i = 0; i < wizard.lbLgrType->GetItemCount() && wizard.LgrType() != TOrvaneDevice::IntToDevType(20);
         ++i)
        clickType(i);
    ASSERT_EQ(wizard.LgrType(), TOrvaneDevice::IntToDevType(20));
    wizard.EditStationName->SetValue("Dam");
    test::Click(wizard.BtnNext);
    // This edition's wizard connects directly only: the COM port follows the
    // logger's page.
    ASSERT_EQ(wizard.ActivePage(), wpComPort);
    wizard.cbComPort->SetValue("COM7");
    KwPumpUntil([] { return false; }, 300);  // the server's defaults
    test::Click(wizard.BtnNext);
    ASSERT_EQ(wizard.ActivePage(), wpSettings);
    test::Screenshot(&wizard, "kiro_wizard_main_settings");
    test::Click(wizard.BtnNext);  // applied; lands on the summary or the security page
    ASSERT_TRUE(KwPumpUntil([&] { return wizard.ActivePage() >= wpSecurity && wizard.FormEnabled(); }));
    if (wizard.ActivePage() == wpSecurity) {
        wizard.EditSecurityCode->SetText("0");
        test::Click(wizard.BtnNext);
        ASSERT_TRUE(KwPumpUntil([&] { return wizard.ActivePage() == wpSummary && wizard.FormEnabled(); }));
    }
    test::Click(wizard.BtnFinish);
    ASSERT_TRUE(KwPumpUntil([&] { return !form->KiroWizard()->Showing(); }));
    ASSERT_TRUE(KwPumpUntil([&] { return form->lbLgrs->GetItemCount() == 4; }));
    EXPECT_EQ(form->Logic().Loggers.CurrLgrName(), "Dam");
    EXPECT_TRUE(form->IsEnabled());
    EXPECT_TRUE(messages.empty()) << messages.front();

    bool gone = false;
    form->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == form) gone = true;
        e.Skip();
    });
    form->Close();
    ASSERT_TRUE(KwPumpUntil([&] { return gone; }));
    test::Pump();
    qel::platform::SharedMemory::remove(g);
    qel::platform::SharedMemory::remove(l);
    fs::remove_all(work);
}

}  // namespace quorvel
