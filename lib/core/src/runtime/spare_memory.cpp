#include "qel/core/spare_memory.h"

#include "qel/xml/document_arena.h"

namespace Qel {

SpareMemoryRelease::SpareMemoryRelease(std::uint32_t quiet_ms) : quiet_ms_(quiet_ms) {}

SpareMemoryRelease::~SpareMemoryRelease() {
  if (timer_ != 0 && qel::platform::has_main_loop()) qel::platform::main_loop().cancel(timer_);
}

void SpareMemoryRelease::busy() {
  if (timer_ == 0 && Qel::Xml::spare_memory_bytes() > 0) arm();
}

void SpareMemoryRelease::arm() {
  draws_ = Qel::Xml::spare_memory_draws();
  timer_ = qel::platform::main_loop().schedule(quiet_ms_, [this] { check(); });
}

// Only the readers put the release off: a program busy with other work
// (a periodic poll, say) neither keeps the memory nor is woken for it again
// and again.
void SpareMemoryRelease::check() {
  timer_ = 0;
  if (Qel::Xml::spare_memory_bytes() == 0) return;
  if (Qel::Xml::spare_memory_draws() != draws_) {
    arm();  // still read from: another quiet period
    return;
  }
  Qel::Xml::release_spare_memory();
}

}  // namespace Qel
