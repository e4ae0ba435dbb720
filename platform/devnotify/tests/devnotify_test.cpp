// The notifier listens on the headless loop, quietly without one, and hands
// injected events to the right handler, surviving a throwing one.
#include "qel/platform/devnotify.h"
#include "qel/platform/mainloop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using qel::platform::DeviceNotifier;

TEST(DeviceNotifier, EventsReachTheirHandlers) {
    qel::platform::HeadlessLoop loop;
    qel::platform::ScopedMainLoop scope(loop);
    DeviceNotifier n;
    std::vector<std::string> seen;
    n.OnDeviceArrival = [&](const std::string& d) { seen.push_back("+" + d); };
    n.OnDeviceRemoval = [&](const std::string& d) {
        seen.push_back("-" + d);
        throw std::runtime_error("listener failed");
    };
    n.Inject(true, "/dev/ttyUSB0");
    n.Inject(false, "/dev/ttyUSB0");
    n.Inject(true, "/dev/ttyACM1");
    EXPECT_EQ(seen, (std::vector<std::string>{"+/dev/ttyUSB0", "-/dev/ttyUSB0", "+/dev/ttyACM1"}));
    loop.run_until([] { return false; }, 20);   // a real monitor, if any, stays quiet here
}

TEST(DeviceNotifier, WithoutALoopItStaysQuiet) {
    DeviceNotifier n;
    EXPECT_FALSE(n.active());
    n.Inject(true, "x");   // no handler: nothing happens
}
