#include "qel/settings_panels/strings.h"

namespace Qel::Panels {

namespace {
constexpr const char* product = "ravelkit";
constexpr const char* version = "2.23";

const LocalStringLoader::DefaultString common_table[] = {
    {1, "&Ok", nullptr, false},          {2, "&Cancel", nullptr, false},
    {3, "&Print", nullptr, false},       {4, "&Forward", nullptr, false},
    {5, "&Back", nullptr, false},        {6, "&Save", nullptr, false},
    {7, "&Apply", nullptr, false},       {8, "&Yes", nullptr, false},
    {9, "&No", nullptr, false},          {10, "&Connect", nullptr, false},
    {11, "&Disconnect", nullptr, false}, {12, "nanoseconds", nullptr, false},
    {13, "milliseconds", nullptr, false}, {14, "seconds", nullptr, false},
    {15, "minutes", nullptr, false},     {16, "hours", nullptr, false},
    {17, "days", nullptr, false},        {18, "weeks", nullptr, false},
    {19, "&File", nullptr, false},       {20, "&New", nullptr, false},
    {21, "&Open", nullptr, false},       {22, "&Save", nullptr, false},
    {23, "Save &As", nullptr, false},    {24, "E&xit", nullptr, false},
    {25, "&Edit", nullptr, false},       {26, "&Options", nullptr, false},
    {27, "&Help", nullptr, false},       {28, "&About", nullptr, false},
    {29, "&Help", nullptr, false},       {30, "&Compare", nullptr, false},
    {31, "Select a Summary to Compare", nullptr, false},
    {32, "True", nullptr, false},        {33, "False", nullptr, false},
    {34, "Use &IP Connection", nullptr, false},
    {35, "Encr&ypted", nullptr, false},  {36, "Refresh", nullptr, false},
    {37, "&Add", nullptr, false},        {38, "&Delete", nullptr, false},
    {39, "&Edit", nullptr, false},       {40, "Edit", nullptr, false},
    {41, "Show", nullptr, false},        {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString login_table[] = {
    {1, "Server Address", nullptr, false},
    {2, "Username", nullptr, false},
    {3, "Password", nullptr, false},
    {4, "Remember username and password", nullptr, false},
    {5, "Automatically log into this server", nullptr, false},
    {6, "Please wait while we connect to ", nullptr, false},
    {7, "An unrecognised failure has occurred", nullptr, false},
    {8, "The server did not recognise your user name/password", nullptr, false},
    {9, "Socket connection failed", nullptr, false},
    {10, "The server does recognise our protocol", nullptr, false},
    {11, "Your account does not have any permissions", nullptr, false},
    {12,
     "You can change your login information and/or press Connect to retry the connection or you "
     "can press Cancel to close this dialogue.",
     nullptr, false},
    {13, "Log into Server", nullptr, false},
    {14, "Connection to the server failed for the following reason", nullptr, false},
    {15, "Note: If security is not enabled, username\nand password are not required.", nullptr, false},
    {16, "&Help", nullptr, false},
    {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString status_table[] = {
    {1, "Connecting:", nullptr, false}, {2, "Unknown:", nullptr, false},
    {3, "Connected:", nullptr, false},  {4, "Disconnected:", nullptr, false},
    {5, "Logging in", nullptr, false},  {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString about_table[] = {
    {1, "About", nullptr, false},
    {2, "Version", nullptr, false},
    {3, "unknown", nullptr, false},
    {4, "https://www.quorvel.example/", "the maker's web address", true},
    {0, nullptr, nullptr, false},
};
const LocalStringLoader::DefaultString settings_editor_table[] = {
    {1, "Fac&tory Defaults", "Caption applied to the factory defaults button", false},
    {2, "&Read File", "Caption applied to the read file button", false},
    {3, "&Summary", "Caption applied to the summary button", false},
    {4, "Saving settings, please wait...", "Text shown while settings are being saved", false},
    {5, "Cancelling the session, please wait...", "Text shown while setting changes are being cancelled", false},
    {6, "Cancelled", "Text that reports that the changes were cancelled", false},
    {7, "Reverting to device defaults, please wait...", "Text shown while device default settings are being loaded.", false},
    {37, "Default setting values loaded.", nullptr, false},
    {8, "Choose a summary file", "Caption shown in the file selection dialogue for reading a file", false},
    {9, " line ", "Part of the XML parsing error message shown", false},
    {10, " column ", "Second part of the XML parsing error message shown", false},
    {11, "XML Parser Error", "Caption of the message box showing an XML parsing error", false},
    {12, "Settings Application Error", "Caption displayed when settings cannot be applied from a file", false},
    {13, "Current Device Settings Summary", "Caption displayed on the device settings summary dialogue", false},
    {14, "Load Failed: \n", "Start of the error message shown when settings cannot be loaded", false},
    {15, "Unrecognised error condition", nullptr, false},
    {20, "Communication with the device failed or timed out", "Failure message for a comms failure", false},
    {21, "An invalid security code was supplied", "Failure message for an invalid security code", false},
    {22, "Setting changes cannot be made because another client is changing the settings", "failure message when the device is locked", false},
    {23, "The setting changes have been cancelled and the session ended", "Message reporting that settings were cancelled", false},
    {24, "The setting changes have been saved", "Message reporting that settings were saved", false},
    {25, "Commit failed: %1%\n", "%1% is the reason why the commit failed", false},
    {26, "Press the <b>Apply</b> button to save your changes and end the session", "Help text for the apply button", false},
    {27, "Press the <b>Factory Defaults</b> button to load the factory\ndefault values for all settings from the device.  These settings\nwill not become active in the device until the <b>Apply</b> button\nis pressed.", "Help text for factory defaults button", false},
    {28, "Press the <b>Cancel</b> button to discard any setting changes that you\nhave made (including the loading of factory defaults) and to end this\nsession.", "Help string for cancel button", false},
    {29, "Press the <b>Read File</b> button to load settings saved from a previous\nsession with this device type.  The loaded settings will not become\nactive in the device until the <b>Apply</b> button is clicked.", "Help string for read file button", false},
    {30, "Press the <b>Summary</b> button to view a summary of the settings for this\ndevice.  This summary can also be printed and/or saved to a file.", "Help string for summary button", false},
    {31, "Reloading settings from the device.  Please wait...", nullptr, false},
    {32, "Changed", nullptr, false},
    {33, "%1% is out of range", nullptr, false},
    {34, "Invalid value: %1%", nullptr, false},
    {35, "Unable to set the value for %1%: %2%", nullptr, false},
    {38, "Main", nullptr, false},
    {39, "The settings for this device have been modified.\r\nDo you want to apply those changes?", nullptr, false},
    {48, "The settings for this device have been modified.\r\nDo you want to cancel those changes?", nullptr, false},
    {40, "Confirm Device Settings Cancel", nullptr, false},
    {41, "Set TLS Key ...", nullptr, false},
    {42, "Set TLS Certificate ...", nullptr, false},
    {43, "Clear", nullptr, false},
    {44, "specified with %1% bytes", "%1% is the size", false},
    {45, "not set", nullptr, false},
    {46, "will send %1%", "%1% is the file that was specified", false},
    {47, "Password value does not match its confirmation value", nullptr, false},
    {49, "Search for settings", nullptr, false},
    {50, "There is no device description file that describes device type code %1%.\nYou may need to download a newer version or reinstall the\nDevorra.", nullptr, false},
    {51, "The device description for device type code %1% does not contain a\ncatalog for major version %2%.\nYou may need to download a newer version or reinstall the\nDevorra.", nullptr, false},
    {52, "The device description file for this device could not be read.", "Failure message when the device description is unreadable", false},
    {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString config_summary_table[] = {
    {1, "Choose a Save File Name", nullptr, false},
    {2, "Save Failed", nullptr, false},
    {3, "This summary holds protected values (passwords or private keys). They are not written: the summary shows "
        "\"value is protected\" in their place, and reading it back leaves the device's own values.\n\nGo on?",
     "Asked before a summary with protected values is saved or printed", false},
    {4, "Protected Values", "Caption of the question before a summary with protected values is saved or printed",
     false},
    {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString config_browser_table[] = {
    {1, "Generated from: ", nullptr, false},
    {2, "File Read Failure", nullptr, false},
    {0, nullptr, nullptr, false},
};

const LocalStringLoader::DefaultString config_compare_table[] = {
    {1, "Settings Summary Differences", nullptr, false},
    {2, "<p>Error: %1% is not valid.</p>", nullptr, false},
    {3, "the first summary", nullptr, false},
    {4, "the second summary", nullptr, false},
    {5, "<p>Error: The device type for %1%, %2%, does not match the device type for %3%, %4%</p>", nullptr, false},
    {6, "Comparison Results", nullptr, false},
    {11, "<p>Setting <tt>%1%</tt> values differ:</p>", nullptr, false},
    {8, "<p>Setting <tt>%1%</tt> is present in %2% but not in %3%.</p>", nullptr, false},
    {9, "<p>There are no differences in setting values between the summaries.</p>", nullptr, false},
    {10, "<p>There were errors encountered while loading %1%</p>", nullptr, false},
    {0, nullptr, nullptr, false},
};

}  // namespace

const LocalStringLoader& common_strings() {
  static const LocalStringLoader context(product, version, "common", common_table);
  return context;
}
const LocalStringLoader& login_strings() {
  static const LocalStringLoader context(product, version, "Login Dialogue", login_table);
  return context;
}
const LocalStringLoader& status_bar_strings() {
  static const LocalStringLoader context(product, version, "Status Bar", status_table);
  return context;
}
const LocalStringLoader& about_strings() {
  static const LocalStringLoader context(product, version, "About", about_table);
  return context;
}

const LocalStringLoader& settings_editor_strings() {
  static const LocalStringLoader context(product, version, "Setwright", settings_editor_table);
  return context;
}

const LocalStringLoader& config_summary_strings() {
  static const LocalStringLoader context(product, version, "Config Summary", config_summary_table);
  return context;
}
const LocalStringLoader& config_browser_strings() {
  static const LocalStringLoader context(product, version, "Configuration Browser", config_browser_table);
  return context;
}
const LocalStringLoader& config_compare_strings() {
  static const LocalStringLoader context(product, version, "DlgConfigCompare", config_compare_table);
  return context;
}

// Registered when the program loads, so that the string files list them.
namespace {
[[maybe_unused]] const bool registered = (common_strings(), login_strings(), status_bar_strings(),
                                          about_strings(), settings_editor_strings(),
                                          config_summary_strings(), config_browser_strings(),
                                          config_compare_strings(), true);
}

}  // namespace Qel::Panels
