// The program send window under Xvfb against the hosted stand-in: an LX105
// program over the program-send route, an LX104 program over the file
// control route with its compile results and the program file summary, the
// "NOLOGGER" case, and a lost connection.
#include "WxTestSupport.h"

#include "NetmapRig.h"
#include "SendTestSupport.h"

#include "quorvel/collect/FillInfoForm.h"
#include "quorvel/ui/ProgramSendForms.h"
#include "quorvel/ui/ServerLogin.h"

#include "qel/platform/desktop.h"
#include "qel/platform/mirex_standin_stations.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <fstream>
#include <iterator>

namespace {

using quorveltest::kSendWorld;

struct SendRun {
    netmaptest::Rig rig{false, kSendWorld};
    quorvel::TDownloadDialog dlg{nullptr};
    std::vector<std::string> messages;
    std::vector<std::string> finished;
    quorvel::TFormCompileResults* results = nullptr;

    SendRun() {
        rig.Connect();
        dlg.OnSendFinished = [this](void*, const std::string& s, const std::string& f, quorvel::TOvsDevType,
                                    bool sent) {
            finished.push_back(s + " " + f + (sent ? " sent" : ""));
        };
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(rig.work / name, std::ios::binary) << bytes;
        return (rig.work / name).string();
    }
    // Runs the dialog on the file; drive(form) presses the buttons.
    void Run(const std::string& file, const std::function<void(quorvel::TFormDownload&)>& drive) {
        dlg.PrepareWindow = [this, drive](quorvel::TFormDownload& f) {
            f.ModalActivity = false;
            f.ShowMessage = [this](const std::string& t, unsigned) {
                messages.push_back(t);
                return 1;
            };
            f.CompileResultsDlg.ShowWindow = [this](quorvel::TFormCompileResults& r) {
                results = &r;
                r.Show();
            };
            f.ShowWindow = [this, drive](quorvel::TFormDownload& w) {
                w.Show();
                rig.Until([&] { return w.lbStations->GetCount() > 0 || !messages.empty(); });
                drive(w);
            };
        };
        dlg.Execute(file, true);
    }
};

// What bin/lumacomp-lx105c writes for the program: its image and results,
// compiled in a folder of its own.
struct LumacompRun {
    std::vector<std::uint8_t> image;
    std::string results;
};
LumacompRun RunLumacomp(const std::filesystem::path& folder, const std::string& name, const std::string& source) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << source;
    qel::platform::SpawnOptions options;
    options.folder = folder.string();
    options.discard_output = true;
    const auto compiler = std::filesystem::path(netmaptest::libPath()).parent_path() / "lumacomp-lx105c";
    const int pid = qel::platform::spawn_process(compiler.string(), {name, "results.txt"}, options);
    EXPECT_GT(pid, 0);
    if (pid > 0) qel::platform::wait_process(pid);
    auto bytes = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string image = bytes(folder / (std::filesystem::path(name).stem().string() + ".bin"));
    return {std::vector<std::uint8_t>(image.begin(), image.end()), bytes(folder / "results.txt")};
}

}  // namespace

TEST(SendWindow, LX105ProgramTakesTheProgramSendRoute) {
    SendRun run;
    const std::string source = "Public x\r\nBeginProg\r\n  Scan(1,Sec)\r\n    x = 1 ' one\r\n  NextScan\r\nEndProg\r\n";
    const std::string file = run.Write("prog.qpb", source);
    run.dlg.FCompress = true;   // left checked from an earlier send: disabled for this family, so not used
    run.Run(file, [&](quorvel::TFormDownload& w) {
        EXPECT_EQ(w.GetTitle(), "Download prog.qpb");
        ASSERT_EQ(w.lbStations->GetCount(), 1u);
        EXPECT_EQ(w.lbStations->GetSelection(), 0);
        EXPECT_FALSE(w.cbCompress->IsEnabled());
        EXPECT_FALSE(w.cbRunNow->IsEnabled());
        quorvel::test::Pump();
        quorvel::test::Screenshot(&w, "program_send");
        quorvel::test::Click(w.SendButton);
        EXPECT_FALSE(w.SendButton->IsEnabled());
        EXPECT_TRUE(run.rig.Until([&] { return !w.IsShown(); }, 10000));
    });
    EXPECT_FALSE(std::filesystem::exists(run.rig.work / "prog_str.qpb"));
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back().rfind("The program file has been sent to the datalogger.", 0), 0u)
        << run.messages.back();
    EXPECT_EQ(run.finished, (std::vector<std::string>{"Cr10x " + file + " sent"}));
    // The logger compiled it with lumacomp: the image is the compiler's own,
    // byte for byte, and the message shows its results.
    const LumacompRun compiler = RunLumacomp(run.rig.work / "lumacomp", "prog.qpb", source);
    ASSERT_FALSE(compiler.image.empty()) << compiler.results;
    const auto kept = qel::mirex::station_program(run.rig.stand(), "Cr10x");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->bytes, compiler.image);
    EXPECT_EQ(run.messages.back(), "The program file has been sent to the datalogger.\r\n" + compiler.results);
    EXPECT_NE(compiler.results.find("prog.qpb -- Compiled OK."), std::string::npos) << compiler.results;
}

TEST(SendWindow, AnLX105ProgramWithErrorsEndsWithTheCompilersLines) {
    SendRun run;
    const std::string source = "Public x\r\nBeginProg\r\n  Scan(1,Sec)\r\n    x = y +\r\n  NextScan\r\nEndProg\r\n";
    const std::string file = run.Write("bad.qpb", source);
    const auto before = qel::mirex::station_program(run.rig.stand(), "Cr10x");
    run.Run(file, [&](quorvel::TFormDownload& w) {
        quorvel::test::Click(w.SendButton);
        EXPECT_TRUE(run.rig.Until([&] { return !w.IsShown(); }, 10000));
    });
    const LumacompRun compiler = RunLumacomp(run.rig.work / "lumacomp", "bad.qpb", source);
    EXPECT_TRUE(compiler.image.empty());
    EXPECT_NE(compiler.results.find("line 4: "), std::string::npos) << compiler.results;
    ASSERT_FALSE(run.messages.empty());
    EXPECT_EQ(run.messages.back(),
              "The attempt to send the program file to the station has failed.\r\n" + compiler.results);
    EXPECT_EQ(run.finished, (std::vector<std::string>{"Cr10x " + file}));
    // The logger keeps the program it had.
    const auto after = qel::mirex::station_program(run.rig.stand(), "Cr10x");
    EXPECT_EQ(after.has_value(), before.has_value());
    if (after && before) {
        EXPECT_EQ(after->bytes, before->bytes);
    }
}

TEST(SendWindow, LX104ProgramRunsOnCPUAndDetailsListTheFiles) {
    SendRun run;
    const std::string file = run.Write("prog.qpa", std::string(1536, 'x'));
    run.dlg.TargetStation = "Cr1000b";
    run.Run(file, [&](quorvel::TFormDownload& w) {
        ASSERT_EQ(w.lbStations->GetCount(), 2u);
        EXPECT_EQ(w.lbStations->GetStringSelection(), "Cr1000b");
        EXPECT_TRUE(w.cbRunNow->IsEnabled());
        EXPECT_TRUE(w.cbRunNow->GetValue());
        w.cbRunOnPowerUp->SetValue(true);
        quorvel::test::Click(w.SendButton);
        EXPECT_TRUE(w.Model.Logic.FileControlRoute());
        EXPECT_EQ(w.Model.Logic.RunOptions(), 1);
        EXPECT_TRUE(run.rig.Until([&] { return !w.IsShown(); }, 10000));
    });
    ASSERT_NE(run.results, nullptr) << (run.messages.empty() ? "" : run.messages.back());
    EXPECT_EQ(run.results->currStation, "Cr1000b");
    quorvel::test::Pump();
    quorvel::test::Screenshot(run.results, "compile_results");
    quorvel::test::Click(run.results->DetailsButton);
    quorvel::TFormSendSummary* summary = run.results->summary.FormSendSummary;
    ASSERT_NE(summary, nullptr);
    ASSERT_TRUE(run.rig.Until([&] { return summary->lvFiles->GetItemCount() > 0; }, 10000));
    long row = summary->lvFiles->FindItem(-1, "CPU:prog.qpa");
    ASSERT_NE(row, -1);
    EXPECT_EQ(summary->lvFiles->GetItemText(row, 1), "Run Always");
    EXPECT_EQ(summary->lvFiles->GetItemText(row, 2), "1.536 KB");
    EXPECT_TRUE(summary->FreeBytesLabel->GetLabel().StartsWith("CPU Bytes Free: "));
    run.rig.Until([&] { return summary->FillForm->lvTables->GetItemCount() > 0; }, 3000);
    // The fill window's whole "Table Information" group sits in the tab.
    auto* group = dynamic_cast<wxStaticBox*>(summary->FillForm->lvTables->GetParent());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetLabel(), "Table Information");
    EXPECT_EQ(group->GetParent()->GetName(), "tsTable");
    summary->PageControl->SetSelection(1);
    quorvel::test::Pump();
    quorvel::test::Screenshot(summary, "send_summary_fill_times");
    summary->PageControl->SetSelection(0);
    quorvel::test::Pump();
    quorvel::test::Screenshot(summary, "send_summary");
    // Closing the summary closes the results window too.
    quorvel::test::Click(summary->OK);
    EXPECT_FALSE(run.results->IsShown());
}

TEST(SendWindow, NoLoggerForTheFileAndALostConnection) {
    SendRun run;
    run.Run(run.Write("notes.xyz", "x"), [&](quorvel::TFormDownload& w) {
        EXPECT_EQ(w.lbStations->GetCount(), 0u);
        quorvel::test::Click(w.CancelButton);
    });
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_EQ(run.messages[0].rfind("There are no loggers in your network map", 0), 0u);

    run.messages.clear();
    run.Run(run.Write("p.qpa", "x"), [&](quorvel::TFormDownload& w) {
        quorvel::test::Click(w.SendButton);   // two stations, none chosen
        EXPECT_EQ(run.messages, (std::vector<std::string>{"Please select a station"}));
        // The stand-in drops the in-process link (not on request): every
        // open session, the window's own among them, ends with it.
        const auto links = run.rig.stand().connections();
        ASSERT_FALSE(links.empty());
        for (const auto link : links) run.rig.stand().drop_connection(link);
        EXPECT_TRUE(run.rig.Until([&] { return !w.IsShown(); }));
    });
    EXPECT_EQ(run.messages.back(), "The connection with the communications server has been lost.");
}

// A remote server's remembered user name and password log on as the user
// wrote them, letters outside ASCII included. The window's connection is
// the only one here, so it is the one that controls the log-on.
TEST(SendWindow, RememberedRemoteLogOnKeepsLettersOutsideAscii) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope{loop};
    quorveltest::TcpStandIn stand("qsend-login", R"({"security": true,
      "accounts": [{"name": "J\u00fcrgen", "password": "p\u00e4ssw\u00f6rd"}],
      "devices": [{"type": 11, "id": 1, "name": "Com1"}]})");
    ASSERT_TRUE(stand.started) << stand.error;

    quorvel::TLoginServers servers;
    servers.LoginFilename = (stand.work / "login.xml").string();
    servers.setServerInfo("127.0.0.1", stand.server.port(), "J\xC3\xBCrgen", "p\xC3\xA4ssw\xC3\xB6rd");
    servers.Servers.front().remember = true;
    ASSERT_TRUE(servers.writeLoginInfo());

    // Windows of earlier tests that are still to be deleted go first.
    quorvel::test::Pump();
    ASSERT_EQ(quorvel::TServerController::Instance(), nullptr);
    auto* form = new quorvel::TFormDownload(nullptr);
    form->ShowMessage = [](const std::string&, unsigned) { return 1; };
    form->SetAllowRemote(true);
    form->SetLoginFileName(servers.LoginFilename);
    EXPECT_EQ(form->Model.ServerConn.Username(), u"J\u00fcrgen");
    EXPECT_EQ(form->Model.ServerConn.Password(), u"p\u00e4ssw\u00f6rd");
    std::vector<std::string> failures;
    form->Model.ServerConn.OnConnectionFailed = [&](void*, std::uint32_t code, const std::string& text) {
        failures.push_back(std::to_string(code) + " " + text);
    };
    form->Model.ServerConn.Connect();
    EXPECT_TRUE(loop.run_until([&] { return form->Model.ServerConn.Connected() || !failures.empty(); }, 10000));
    EXPECT_TRUE(form->Model.ServerConn.Connected());
    EXPECT_EQ(failures, std::vector<std::string>{});
    form->Model.ServerConn.Disconnect();
    loop.run_until([] { return false; }, 50);
    form->Destroy();
    quorvel::test::Pump();
}
