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
    {10, "The server does not recognise our protocol", nullptr, false},
    {11, "Your account does not have any permissions", nullptr, false},
    {12, "You can change your login information and/or press Connect to retry the connection or you "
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

// Registered when the program loads, so that the string files list them.
namespace {
[[maybe_unused]] const bool registered = (common_strings(), login_strings(), status_bar_strings(),
                                          about_strings(), true);
}

}  // namespace Qel::Panels
