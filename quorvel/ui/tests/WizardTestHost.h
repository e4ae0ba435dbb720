// A recording stand-in for the wizard form as its own link sees it: what
// the link shows, which pages and steps it asks for. Shared by the link's
// tests on the manual clock and against the stand-in.
#pragma once

#include "quorvel/ui/WizardConnect.h"

#include <string>
#include <vector>

namespace quorvel {

struct WizardRecordingHost : iWizardConnectHost {
    bool enabled = true, connected = false;
    std::vector<std::string> messages, failures, failurePages, steps;
    std::vector<std::vector<std::string>> choosers;
    std::string parent;
    bool settings = true;
    std::uint32_t lgrAddress = 12, applied = 0;
    void EnableForm(bool e) override { enabled = e; }
    void ConnectedChanged(bool c) override { connected = c; }
    void ShowMessage(const std::string& t) override { messages.push_back(t); }
    void ShowCommFailed(const std::string& t, const std::string&) override { failures.push_back(t); }
    void ShowAddressChooser(const std::vector<std::string>& a) override { choosers.push_back(a); }
    void ShowFailurePage(const std::string& t) override { failurePages.push_back(t); }
    void ShowSucceededPage() override { steps.push_back("succeeded"); }
    void CheckClock() override { steps.push_back("checkclock"); }
    void SetClock() override { steps.push_back("setclock"); }
    void SendWaitingProgram() override { steps.push_back("send"); }
    void ReadStationName() override { steps.push_back("name"); }
    std::string ParentName() const override { return parent; }
    std::uint32_t PathTrellanAddress() const override { return 12; }
    bool LoggerSettingsExist() const override { return settings; }
    std::uint32_t LoggerTrellanAddress() const override { return lgrAddress; }
    void ApplyChosenAddress(std::uint32_t a) override { applied = a; }
};

}  // namespace quorvel
