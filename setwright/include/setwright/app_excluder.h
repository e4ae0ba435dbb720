// Setwright's single-instance guard: decides whether this process is the
// first of its name for this user and, in the first, turns each signal of a
// later start into a posted event for its receiver (on the GUI thread).
#pragma once

#include "qel/core/events.h"
#include "qel/core/strings.h"

#include <memory>
#include <string>

namespace qel::platform {
class SingleInstanceGuard;
}

namespace Qel::Win32 {

class AppExcluder {
public:
  // "Qel::Win32::AppExcluder::comm_event_signalled": a plain event.
  static const uint32 comm_event_signalled;

  // An empty name takes the program file's name: without its folder, cut
  // before its first dot, in lower case (Setwright gives "setwright").
  AppExcluder(Qel::EventReceiver* receiver, const StrAsc& name, const std::string& program_file = {});
  virtual ~AppExcluder();   // ends the guard's thread
  AppExcluder(const AppExcluder&) = delete;
  AppExcluder& operator=(const AppExcluder&) = delete;

  // Decides; throws std::runtime_error when the guard cannot start (an
  // untrusted runtime folder, no thread).
  virtual void start();
  virtual void wait_for_end();

  static StrAsc name_from_program_file(const std::string& path);

  const StrAsc& get_name() const { return name; }
  bool is_first_instance = false;

private:
  StrAsc name;
  Qel::EventReceiver* receiver;
  std::unique_ptr<qel::platform::SingleInstanceGuard> guard;
};

}  // namespace Qel::Win32
