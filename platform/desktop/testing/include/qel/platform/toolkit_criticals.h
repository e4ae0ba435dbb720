// Window tests fail on the toolkit's criticals.
#pragma once

namespace qel::platform::testing {

// From this call on, every critical or error GLib or GTK logs (a toolkit call
// refused for a wrong argument or state: a widget laid out at a negative
// size, a signal of a dead object) fails the running test; the message still
// reaches the console. Both ways a critical is logged are caught: g_log
// through its per-domain handlers, and a structured message sent straight to
// the log writer, which is how GTK logs its own. Call it once, in a window
// test program's main, before the toolkit starts.
void fail_tests_on_toolkit_criticals();

}  // namespace qel::platform::testing
