#include "setwright/texts.h"

#include "qel/messaging/clients/device_comm_resource.h"

namespace Setwright {

namespace {

using TextRow = Qel::LocalStringLoader::DefaultString;

const char* const texts_product = "Setwright";
const char* const texts_version = "1.11";

const TextRow my_app_table[] = {
    {1, "Socket initialization error = ", "socket_init_error", false},
    {2, "TrellanGraph Startup Failure", "startup_failure", false},
    {3, "Trellan Graph Error", "trellan_graph_error", false},
    {4, "There was a critical error reading the settings library:\n\n", "devorra_error1", false},
    {5, "Trellan settings will not be displayed.", "devorra_error2", false},
    {6, "Trellan Settings Library Read Error", "devorra_error_title", false},
    {7, "Command Line parsing error", "command_line_error", false},
    {8, "Print Settings", nullptr, false},
    {0, nullptr, nullptr, false}};

const TextRow dlg_session_table[] = {
    {1, "Settings for %1% (%2%)", nullptr, false},
    {2, "Connecting to the server.  Please wait...", nullptr, false},
    {3, "Failed to connect to the server: %1%", nullptr, false},
    {4,
     "One or more settings have been changed.  Do you want to save these changes (yes), cancel the changes (no), "
     "or continue editing (cancel)?",
     nullptr, false},
    {5, "Confirm Close", nullptr, false},
    {6, "Station \"%1%\" does not belong to a Trellan network.", nullptr, false},
    {7, "Station \"%1%\" does not have a valid Trellan address.", nullptr, false},
    {0, nullptr, nullptr, false}};

}  // namespace

const Qel::LocalStringLoader& my_app_strings() {
  static const Qel::LocalStringLoader strings(texts_product, texts_version, "MyApp", my_app_table);
  return strings;
}

const Qel::LocalStringLoader& dlg_session_strings() {
  static const Qel::LocalStringLoader strings(texts_product, texts_version, "DlgSession", dlg_session_table);
  return strings;
}

void register_strings() {
  my_app_strings();
  dlg_session_strings();
  Mirex::Device::CommResourceManager::failure_strings();
}

}  // namespace Setwright
