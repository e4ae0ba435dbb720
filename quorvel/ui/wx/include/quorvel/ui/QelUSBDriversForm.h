// The window that lists the USB driver models of the device-configuration
// library and installs the chosen one (a thin view over TUSBDrivers), and
// the dialog component that shows it modally.
#pragma once

#include "quorvel/netmap/QelUSBDrivers.h"
#include "quorvel/frame/QelForms.h"

#include <functional>
#include <memory>
#include <string>

class wxButton;
class wxListBox;

namespace quorvel {

class TUSBDriverForm : public TQelForm {
public:
    // drivers: the list to show (null: the installed library's).
    explicit TUSBDriverForm(wxWindow* owner, std::unique_ptr<TUSBDrivers> drivers = nullptr);

    wxListBox* DriverListBox;
    wxButton* InstallButton;
    wxButton* CancelButton;
    // How a message reaches the user (a message box; tests catch it).
    std::function<void(const std::string& text)> ShowMessage;

    void InstallButtonClick();
    void CancelButtonClick();

private:
    void Finish(int result);
    std::unique_ptr<TUSBDrivers> FUSBDrivers;
};

class TUSBDriverDialog {
public:
    void Execute();
    std::function<void(const std::string&)> OnError;  // never fired
};

}  // namespace quorvel
