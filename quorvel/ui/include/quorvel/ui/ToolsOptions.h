// The main window's language choice, help and feedback commands and the
// calibration wizard's start, without widgets.
#pragma once

#include "quorvel/client/StringLoader.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// What the View menu shows after the string loader was set up.
struct TLanguageMenu {
    bool viewMenuVisible = false;
    std::vector<std::string> items;  // one per available language
    std::string checked;             // the current language's name
};

// Registers the translation products (the program with its version, the
// libraries with "6.4"), loads the languages and selects the stored one.
TLanguageMenu SetupStringLoader(TStringLoader& loader, const std::string& product, const std::string& version,
                                std::uint32_t storedLanguageId);
// Selects the language of a menu item; empty on success, else the fixed
// English "Unable to Load Language Files".
std::string ChangeLanguage(TStringLoader& loader, const std::string& name);

// The maker's product-feedback page: site + "product-feedback?product=..&version=..",
// the query values percent-encoded.
std::string FeedbackUrl(const std::string& site, const std::string& product, const std::string& version);

// Give Feedback when the desktop has no web browser to open the page: what
// failed and the address to open by hand ("STR_FeedbackFailed", "Main").
std::string FeedbackFailedText(const std::string& url);

// Opens a web address with the desktop's opener and tells OnFailed when no
// browser took it: no opener at all, or an opener that ended with a failure
// exit (gio where no browser is registered). The opener hands the address
// over and ends; its end is watched on the main loop for up to 10 s, after
// which it is left to end on its own.
class TWebPageOpener {
public:
    TWebPageOpener() = default;
    TWebPageOpener(const TWebPageOpener&) = delete;
    TWebPageOpener& operator=(const TWebPageOpener&) = delete;
    ~TWebPageOpener();
    std::function<void(const std::string& url)> OnFailed;
    void Open(const std::string& url);

private:
    void Watch(int pid, const std::string& url, int round);
    std::uint64_t FTimer = 0;
};

// The calibration wizard's arguments, one per value (no command string).
std::vector<std::string> CalibrationWizardArgs(const std::string& host, const std::string& station,
                                               const std::string& user, const std::string& password,
                                               std::uint32_t port);

}  // namespace quorvel
