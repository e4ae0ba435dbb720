// Gives back the memory the readers keep for the next documents
// (Qel::Xml::release_spare_memory) once they have left it alone a while.
// The program tells it whenever it has been busy (its GUI's idle event,
// which comes once after each run of events); once memory is kept, the
// release follows the first quiet period in which no reader took from it.
// While nothing is kept it sets no timer, so an idle program is not woken
// for it.
#pragma once

#include "qel/platform/mainloop.h"

#include <cstdint>

namespace Qel {

class SpareMemoryRelease {
public:
  static constexpr std::uint32_t default_quiet_ms = 5000;

  // Main thread; the process's main loop must be installed.
  explicit SpareMemoryRelease(std::uint32_t quiet_ms = default_quiet_ms);
  ~SpareMemoryRelease();
  SpareMemoryRelease(const SpareMemoryRelease&) = delete;
  SpareMemoryRelease& operator=(const SpareMemoryRelease&) = delete;

  // Main thread: the program has just been busy.
  void busy();

private:
  void arm();
  void check();

  std::uint32_t quiet_ms_;
  std::uint64_t draws_ = 0;  // the readers' draws when the timer was set
  qel::platform::TimerId timer_ = 0;
};

}  // namespace Qel
