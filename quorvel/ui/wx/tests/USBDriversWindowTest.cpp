// The USB-driver window under Xvfb: the models of the list, Install with
// nothing selected, and Install of a model.
#include "WxTestSupport.h"

#include "quorvel/ui/QelUSBDriversForm.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/listbox.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace quorvel;
namespace fs = std::filesystem;

TEST(USBDriversWindow, ListsModelsAndReportsInstalling) {
    const fs::path lib = fs::temp_directory_path() / ("qusbwx-" + std::to_string(::getpid()));
    fs::create_directories(lib);
    std::ofstream(lib / "usb-drivers.xml") << R"(<usb-drivers>
  <driver type="1" model="LX200" inf="usb/lx200.inf"/>
  <driver type="2" model="RF40" inf="rf/rf40.inf"/>
  <driver type="3" model="lx200" inf="usb2/lx200.inf"/>
</usb-drivers>)";
    auto& form = *new TUSBDriverForm(nullptr, std::make_unique<TUSBDrivers>(lib.string()));
    std::vector<std::string> messages;
    form.ShowMessage = [&](const std::string& m) { messages.push_back(m); };
    EXPECT_EQ(form.GetTitle(), "Install USB Driver");
    ASSERT_EQ(form.DriverListBox->GetCount(), 2u);
    EXPECT_EQ(form.DriverListBox->GetString(0), "LX200");
    EXPECT_EQ(form.DriverListBox->GetString(1), "RF40");
    form.Show();
    quorvel::test::Pump();

    quorvel::test::Click(form.InstallButton);
    EXPECT_EQ(messages, std::vector<std::string>{"No driver has been selected."});
    EXPECT_TRUE(form.IsShown());

    form.DriverListBox->SetSelection(1);
    EXPECT_TRUE(quorvel::test::Screenshot(&form, "usb_drivers"));
    quorvel::test::Click(form.InstallButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], TUSBDrivers::InstallerName() + " not found.");  // no common folder here
    EXPECT_FALSE(form.IsShown());
    form.Destroy();
    quorvel::test::Pump();
    fs::remove_all(lib);
}
