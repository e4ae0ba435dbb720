// bin/quorvel: one instance per user. A second start asks the running one
// to come to the front (restored when minimised) and ends without a window.
// Without a trusted lock folder the program runs unprotected and says so on
// standard error.
#include "quorvel/client/QelAppInfo.h"
#include "quorvel/ui/AboutBoxForms.h"
#include "quorvel/ui/MainForm.h"

#include "qel/platform/mainloop.h"
#include "qel/platform/mainloop_wx.h"
#include "qel/platform/registry.h"
#include "qel/platform/shm.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kInstanceName = "Quorvel";

// The status summary definitions ship beside the program (share/ of the
// build tree or of the installation); an installation that has not named
// their folder in the machine settings gets that one.
void DefaultSharedAppLib(const std::string& progDir) {
    using qel::platform::Registry;
    using qel::platform::RegistryRoot;
    if (Registry::read_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "SharedAppLib")) return;
    for (const char* sub : {"/../share/SharedAppLib", "/../share/quorvel/SharedAppLib"}) {
        std::error_code ec;
        const std::filesystem::path folder = std::filesystem::weakly_canonical(progDir + sub, ec);
        if (!ec && std::filesystem::is_directory(folder, ec)) {
            Registry::write_string(RegistryRoot::LocalMachine, "SOFTWARE\\Tarvell", "SharedAppLib", folder.string() + "/");
            return;
        }
    }
}

class TQuorvelApp final : public wxApp {
public:
    bool OnInit() override {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
        quorvel::TQelAppInfo::SetCommandLine(args);

        std::string error;
        FLock = qel::platform::InstanceLock::acquire(kInstanceName, &error);
        if (!FLock) {
            if (qel::platform::send_raise_request(kInstanceName)) return false;
            // A first instance still starting has no raise socket yet: raise
            // nothing and end. Without a trusted lock folder run unprotected.
            if (error.find("held by another") != std::string::npos) return false;
            std::fprintf(stderr, "quorvel: running without the single-instance lock: %s\n", error.c_str());
        }
        wxInitAllImageHandlers();
        FLoop = std::make_unique<qel::platform::WxMainLoop>();
        qel::platform::set_main_loop(FLoop.get());

        const std::string progDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath().utf8_string();
        DefaultSharedAppLib(progDir);
        // The stand-in server the program hosts when no real one is installed
        // lets its loggers' tables fill, clocks and link times run in real time.
        wxSetEnv("MIREX_STANDIN_LIVE_CLOCK", "1");
        // The splash stays at least 1750 ms and until the start-up is done.
        FSplash = std::make_unique<quorvel::TQelSplashScreen>(quorvel::SplashWindowFactory(nullptr));
        FSplash->ShowSplash(1750, false, quorvel::Quorvel);
        auto* form = new quorvel::TFormMain(progDir);
        SetTopWindow(form);
        if (FLock) {
            FRaise = qel::platform::RaiseListener::listen(kInstanceName, &error);
            if (FRaise)
                FWatch = FLoop->watch(FRaise->fd(), qel::platform::IoReadable, [this, form](unsigned) {
                    if (FRaise->take_requests()) {
                        std::fprintf(stderr, "quorvel: brought to the front by a second start\n");
                        form->RestoreAndRaise();
                    }
                });
        }
        if (!form->Start()) {
            // Another program owns the IPC block: the message was shown.
            FSplash.reset();
            form->Destroy();
            return true;
        }
        form->Show();
        FSplash->SetCanClose(true);
        return true;
    }

    int OnExit() override {
        FSplash.reset();
        if (FWatch) FLoop->unwatch(FWatch);
        FRaise.reset();
        qel::platform::set_main_loop(nullptr);
        FLoop.reset();
        FLock.reset();
        return wxApp::OnExit();
    }

private:
    std::unique_ptr<qel::platform::InstanceLock> FLock;
    std::unique_ptr<qel::platform::RaiseListener> FRaise;
    std::unique_ptr<qel::platform::WxMainLoop> FLoop;
    std::unique_ptr<quorvel::TQelSplashScreen> FSplash;
    qel::platform::WatchId FWatch = 0;
};

}  // namespace

// The application class is private to this file, so the wxGetApp() the
// macro defines has internal linkage and nothing here calls it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
wxIMPLEMENT_APP(TQuorvelApp);
#pragma GCC diagnostic pop
