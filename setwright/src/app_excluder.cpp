#include "setwright/app_excluder.h"

#include "qel/platform/instance.h"

#include <cctype>
#include <stdexcept>

namespace Qel::Win32 {

const uint32 AppExcluder::comm_event_signalled =
    Qel::Event::register_type("Qel::Win32::AppExcluder::comm_event_signalled");

AppExcluder::AppExcluder(Qel::EventReceiver* receiver_, const StrAsc& name_, const std::string& program_file)
    : name(name_.empty() ? name_from_program_file(program_file) : name_), receiver(receiver_) {}

AppExcluder::~AppExcluder() { AppExcluder::wait_for_end(); }

StrAsc AppExcluder::name_from_program_file(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  base = base.substr(0, base.find('.'));
  for (char& c : base) c = char(std::tolower(static_cast<unsigned char>(c)));
  return StrAsc(base);
}

void AppExcluder::start() {
  guard.reset();
  is_first_instance = false;
  Qel::EventReceiver* const target = receiver;
  std::string error;
  guard = qel::platform::SingleInstanceGuard::start(
      name.to_string(),
      [target] {
        // On the guard's thread: only the post, and only to a live receiver.
        if (!Qel::InstanceValidator::is_valid<Qel::EventReceiver>(target)) return;
        try {
          (new Qel::Event(comm_event_signalled, target))->post(true);
        } catch (const Qel::Event::BadPost&) {
        }
      },
      &error);
  if (!guard) throw std::runtime_error(error);
  is_first_instance = guard->is_first();
}

void AppExcluder::wait_for_end() { guard.reset(); }

}  // namespace Qel::Win32
