#include "qel/core/spare_memory.h"

#include "qel/xml/document_arena.h"

namespace Qel {

SpareMemoryRelease::SpareMemoryRelease(std::uint32_t quiet_ms) : quiet_ms_(quiet_ms) {}

SpareMemoryRelease::~SpareMemoryRelease() {
  if (timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer_);
}

void SpareMemoryRelease::busy() {
  qel::platform::MainLoop& loop = qel::platform::main_loop();
  busy_at_ = loop.tick_ms();
  if (timer_ == 0 && Qel::Xml::spare_memory_bytes() > 0) timer_ = loop.schedule(quiet_ms_, [this] { check(); });
}

// The timer runs from the first busy moment after memory was kept; a later
// busy moment moves the release on to a quiet period after it.
void SpareMemoryRelease::check() {
  qel::platform::MainLoop& loop = qel::platform::main_loop();
  timer_ = 0;
  const std::uint32_t quiet = loop.tick_ms() - busy_at_;  // the tick wraps
  if (quiet < quiet_ms_) {
    timer_ = loop.schedule(quiet_ms_ - quiet, [this] { check(); });
    return;
  }
  Qel::Xml::release_spare_memory();
}

}  // namespace Qel
