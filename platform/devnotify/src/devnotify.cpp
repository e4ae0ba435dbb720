#include "qel/platform/devnotify.h"

#include "qel/platform/mainloop.h"

#include <libudev.h>

#include <cstring>

namespace qel::platform {

struct DeviceNotifier::Udev {
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    MainLoop* loop = nullptr;
    WatchId watch{};
    bool watching = false;

    ~Udev()
    {
        if (watching)
            loop->unwatch(watch);
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

DeviceNotifier::DeviceNotifier(const std::string& subsystem)
{
    if (!has_main_loop())
        return;
    MainLoop* loop = &main_loop();
    auto u = std::make_unique<Udev>();
    u->loop = loop;
    u->context = udev_new();
    if (!u->context)
        return;
    u->monitor = udev_monitor_new_from_netlink(u->context, "udev");
    if (!u->monitor || udev_monitor_filter_add_match_subsystem_devtype(u->monitor, subsystem.c_str(), nullptr) < 0 ||
        udev_monitor_enable_receiving(u->monitor) < 0)
        return;
    int fd = udev_monitor_get_fd(u->monitor);
    if (fd < 0)
        return;
    udev_monitor* monitor = u->monitor;
    u->watch = loop->watch(fd, IoReadable, [this, monitor](unsigned) {
        // One event per wake; the watch calls again while more are queued.
        udev_device* dev = udev_monitor_receive_device(monitor);
        if (!dev)
            return;
        const char* action = udev_device_get_action(dev);
        const char* node = udev_device_get_devnode(dev);
        std::string name = node ? node : (udev_device_get_syspath(dev) ? udev_device_get_syspath(dev) : "");
        if (action && std::strcmp(action, "add") == 0)
            Inject(true, name);
        else if (action && std::strcmp(action, "remove") == 0)
            Inject(false, name);
        udev_device_unref(dev);
    });
    u->watching = true;
    udev_ = std::move(u);
}

DeviceNotifier::~DeviceNotifier() = default;

bool DeviceNotifier::active() const
{
    return udev_ != nullptr;
}

void DeviceNotifier::Inject(bool arrival, const std::string& device)
{
    const DeviceProc& proc = arrival ? OnDeviceArrival : OnDeviceRemoval;
    if (!proc)
        return;
    try {
        proc(device);
    } catch (...) {
    }
}

} // namespace qel::platform
