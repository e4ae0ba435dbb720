// The numbered English texts of the shared controls and dialogs, registered
// with the string files when the program loads.
#pragma once

#include "qel/core/string_context.h"

namespace Qel::Panels {

// The shared button, menu and unit words ("&Ok" = 1, "&Cancel" = 2 ...).
const LocalStringLoader& common_strings();
// The server log-in dialog.
const LocalStringLoader& login_strings();
// The connection states of the status bar.
const LocalStringLoader& status_bar_strings();
// The about box.
const LocalStringLoader& about_strings();
// The settings panel and its component editors ("Setwright").
const LocalStringLoader& settings_editor_strings();
// The configuration summary dialog, browser and comparison.
const LocalStringLoader& config_summary_strings();
const LocalStringLoader& config_browser_strings();
const LocalStringLoader& config_compare_strings();

}  // namespace Qel::Panels
