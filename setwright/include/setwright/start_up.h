// The parts of Setwright's start-up that decide what the user sees, kept
// apart from the toolkit: the texts of its message boxes, reading the
// device-description library, and handing the session to the running
// instance.
#pragma once

#include "setwright/app_config.h"
#include "setwright/session.h"

#include "qel/device_config/library.h"

#include <functional>
#include <string>

namespace Setwright {

// Shows one message box: text, caption.
using MessageBox = std::function<void(const std::string& text, const std::string& caption)>;

// Reads the library of the folder; a failure shows its box once (string 4,
// the error in double quotes, two line feeds, string 5; caption string 6)
// and gives null: the program goes on without it.
Qel::Devorra::LibraryHandle read_library(const std::string& folder, const MessageBox& show);

// Appends the session's hand-over line to the hand-over file; false (and
// nothing shown) when it cannot be written.
bool hand_over(const Session& session, const AppConfig& config);

}  // namespace Setwright
