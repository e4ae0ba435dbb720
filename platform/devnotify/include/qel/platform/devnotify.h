// Arrival and removal of devices of one kernel subsystem (serial ports:
// "tty"), from udev's monitor, reported on the main loop's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace qel::platform {

class DeviceNotifier {
public:
    using DeviceProc = std::function<void(const std::string& device)>;

    // Starts listening when a main loop is current (see mainloop.h); without
    // one, or when udev cannot be reached, it stays quiet (active() false).
    explicit DeviceNotifier(const std::string& subsystem = "tty");
    ~DeviceNotifier();
    DeviceNotifier(const DeviceNotifier&) = delete;
    DeviceNotifier& operator=(const DeviceNotifier&) = delete;

    bool active() const;

    // Fired with the device node (or, without one, the device's path).
    DeviceProc OnDeviceArrival;
    DeviceProc OnDeviceRemoval;

    // Reports an event as if udev had sent it (tests, and the udev reader).
    // An exception from a handler is swallowed: one bad listener does not
    // stop the notifications.
    void Inject(bool arrival, const std::string& device);

private:
    struct Udev;
    std::unique_ptr<Udev> udev_;
};

} // namespace qel::platform
