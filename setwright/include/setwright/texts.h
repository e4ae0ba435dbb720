// Setwright's English string tables, registered under product "Setwright",
// version "1.11". The first call of an accessor registers its table.
#pragma once

#include "qel/core/string_context.h"

namespace Setwright {

const Qel::LocalStringLoader& my_app_strings();       // component "MyApp"
const Qel::LocalStringLoader& dlg_session_strings();  // component "DlgSession"
// Registers all of the above and the failure texts of
// Mirex::Device::CommResourceManager (before the write-strings mode writes them).
void register_strings();

}  // namespace Setwright
