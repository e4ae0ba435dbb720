#include "quorvel/ui/ToolsOptions.h"

#include "qel/platform/codepage.h"
#include "qel/platform/desktop.h"
#include "qel/platform/mainloop.h"

#include <sstream>

namespace quorvel {

TLanguageMenu SetupStringLoader(TStringLoader& loader, const std::string& product, const std::string& version,
                                std::uint32_t storedLanguageId) {
    loader.addProduct(product, version);
    for (const char* lib : {"TeeChartDialogs", "QelDialogs", "QelClientTools", "QelUtils", "QelVisualComponents"})
        loader.addProduct(lib, "6.4");
    loader.loadLanguages();
    TLanguageMenu menu;
    std::istringstream names(loader.availableLangs());
    for (std::string line; std::getline(names, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) menu.items.push_back(line);
    }
    menu.viewMenuVisible = menu.items.size() >= 2;
    // The loader falls back to a default language: only the stored one itself counts.
    if (storedLanguageId != 0 && loader.setLanguage(storedLanguageId) && loader.languageID() == storedLanguageId)
        menu.checked = loader.languageName();
    return menu;
}

std::string ChangeLanguage(TStringLoader& loader, const std::string& name) {
    // A language that fails to load leaves the loader on its default one.
    const bool loaded = loader.setLanguage(name) && loader.languageName() == name;
    return loaded ? std::string() : std::string("Unable to Load Language Files");
}

std::string FeedbackUrl(const std::string& site, const std::string& product, const std::string& version) {
    std::string base = site;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "product-feedback?product=" + qel::platform::codepage::percent_encode(product) +
           "&version=" + qel::platform::codepage::percent_encode(version);
}

std::string FeedbackFailedText(const std::string& url) {
    std::string text = GetTranslatedString("STR_FeedbackFailed", "Main",
                                           "The feedback page could not be opened: no web browser was found on this "
                                           "computer.\r\nTo give feedback, open this address in a web browser:\r\n%s");
    if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, url);
    return text;
}

TWebPageOpener::~TWebPageOpener() {
    if (FTimer) qel::platform::main_loop().cancel(FTimer);
}

void TWebPageOpener::Open(const std::string& url) {
    const int pid = qel::platform::open_web_address(url);
    if (pid <= 0) {
        if (OnFailed) OnFailed(url);
        return;
    }
    Watch(pid, url, 0);
}

void TWebPageOpener::Watch(int pid, const std::string& url, int round) {
    constexpr int kRounds = 100, kRoundMs = 100;
    FTimer = 0;
    int code = 0;
    const int ended = qel::platform::poll_process_exit(pid, code);
    if (ended != 0) {
        if (ended == 1 && code != 0 && OnFailed) OnFailed(url);
        return;
    }
    if (round >= kRounds) {
        qel::platform::reap_process_later(pid);
        return;
    }
    FTimer = qel::platform::main_loop().schedule(kRoundMs, [this, pid, url, round] { Watch(pid, url, round + 1); });
}

std::vector<std::string> CalibrationWizardArgs(const std::string& host, const std::string& station,
                                               const std::string& user, const std::string& password,
                                               std::uint32_t port) {
    return {"host=" + host, "stn=" + station, "user=" + user, "pass=" + password, "port=" + std::to_string(port)};
}

}  // namespace quorvel
