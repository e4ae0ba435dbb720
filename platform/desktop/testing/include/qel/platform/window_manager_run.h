// Window tests that need a window manager.
#pragma once

namespace qel::platform::testing {

// The window tests' display has no window manager. A test of how a window
// opens where one runs (every user's desktop: decorations, placement,
// activation) calls this first: in the test's first run it runs the test
// program again for this test alone, in a display of its own (xvfb-run)
// with openbox (scripts/with-window-manager), checks that run's outcome
// and returns true, and the test ends; in that second run it returns
// false and the test goes on.
bool rerun_under_window_manager();

}  // namespace qel::platform::testing
