#include "wizard_fuzz.h"

#include "quorvel/ui/WizardSettings.h"

#include <cstdlib>

namespace quorvel::fuzz {

int wizard_defaults_one_input(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    TWizardControls controls;
    controls.Reset();
    controls.ComPort.User("COM1");
    TDefaultsContext context;
    context.LoggerType = TOrvaneDevice::IntToDevType(44);
    context.IncludeMaxTimeOnline = data[1] & 2;
    context.ComPorts = {"COM1", "COM2"};
    TQelStream reply(data + 2, size - 2);
    ApplyDefaultSettings(controls, TOrvaneDevice::IntToDevType(data[0] % 72), reply, data[1] & 1, context);
    if (reply.Position() > size - 2) std::abort();
    if (controls.ComPort.Value != "COM1" || !controls.ComPort.Marked) std::abort();
    if (controls.BaudRate.Marked || controls.SecurityCode.Marked) std::abort();
    return 0;
}

}  // namespace quorvel::fuzz
